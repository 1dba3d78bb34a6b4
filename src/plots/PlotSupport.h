#pragma once

#include <limits>

#include <QColor>
#include <QString>
#include <QStringList>

// Things both plot views share: the quantities they offer with their units, the curve colours,
// and the data extent that each curve carries so the views can range without scanning curves.

namespace PlotQuantities {
// The six quantities in the order the plots offer them.
QStringList names();
// The unit shown on an axis for the quantity (may be rich text such as "cd/m<sup>2</sup>");
// empty for an unknown name.
QString unitOf(const QString& quantity);
} // namespace PlotQuantities

// Colour k of n: hue (360 * k) div n degrees, saturation 255, value 200; k is taken modulo n.
QColor curveColour(int k, int n);

// The extent of a curve's finite data, kept up to date as points arrive.
struct DataBounds {
    double keyMin = std::numeric_limits<double>::infinity();
    double keyMax = -std::numeric_limits<double>::infinity();
    double valueMin = std::numeric_limits<double>::infinity();
    double valueMax = -std::numeric_limits<double>::infinity();

    bool hasKeys() const { return keyMin <= keyMax; }
    bool hasValues() const { return valueMin <= valueMax; }
    void include(double key, double value);
    void unite(const DataBounds& other);
};
