#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

class DoubleYPlot;
class QCPAbstractPlottable;
class QMouseEvent;

// Hovering a curve shows, as a tooltip, what the plot view says about the curve's point nearest
// the cursor (its pixel and values). The search runs once the mouse has rested for a moment and
// only over the curves on show, so moving across a plot that redraws live costs the redraw
// nothing.
class CursorReadout : public QObject {
    Q_OBJECT
public:
    // What to show for the point at `index` of a curve's data; empty shows nothing.
    using Describe = std::function<QString(const QCPAbstractPlottable* curve, int index)>;

    CursorReadout(DoubleYPlot* plot, Describe describe);

    // The text for the position, in the plot's coordinates; empty when no curve is near.
    QString textAt(const QPoint& position) const;

    // "1.23 mA", "350 cd/m²", "2.4 V": the value with the SI prefix that suits it.
    static QString valueText(double value, const QString& unit);

    static constexpr int kReach = 12; // pixels from a curve

private:
    void onMove(QMouseEvent* event);
    void show();

    DoubleYPlot* plot_;
    Describe describe_;
    QTimer rest_;
    QPoint position_;
};
