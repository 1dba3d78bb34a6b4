/*
 * Supplies unit labels, evenly spaced curve colours and a running data extent that starts
 * inverted, so the first finite number sets both ends.
 */
#include "plots/PlotSupport.h"

#include <cmath>

#include "common/Records.h"

namespace PlotQuantities {

QStringList names() {
    return Quantities::names();
}

QString unitOf(const QString& quantity) {
    // Matched to names() by position, so a quantity added or moved there needs the same change
    // here.
    static const QStringList units = {QStringLiteral("A"),    QStringLiteral("cd/m<sup>2</sup>"),
                                      QStringLiteral("lx"),   QStringLiteral("count"),
                                      QStringLiteral("cd/A"), QStringLiteral("lm/W")};
    const int index = names().indexOf(quantity);
    return index < 0 ? QString() : units.at(index);
}

} // namespace PlotQuantities

QColor curveColour(int k, int n) {
    if (n <= 0)
        n = 1;
    // The remainder takes the sign of k: for n = 12, -1 stays -1 and is then raised to 11, hue
    // 330.
    k %= n;
    if (k < 0)
        k += n;
    return QColor::fromHsv((360 * k) / n, 255, 200);
}

void DataBounds::include(double key, double value) {
    if (!std::isfinite(key))
        return;
    keyMin = std::min(keyMin, key);
    keyMax = std::max(keyMax, key);
    // A gap in the values still extends the key range.
    if (!std::isfinite(value))
        return;
    valueMin = std::min(valueMin, value);
    valueMax = std::max(valueMax, value);
}

void DataBounds::unite(const DataBounds& other) {
    // An empty extent changes nothing, as its infinities lose each comparison.
    keyMin = std::min(keyMin, other.keyMin);
    keyMax = std::max(keyMax, other.keyMax);
    valueMin = std::min(valueMin, other.valueMin);
    valueMax = std::max(valueMax, other.valueMax);
}
