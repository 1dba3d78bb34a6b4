/*
 * Holds a curve's points in the order they were measured and hands them to the envelope drawing as
 * column groups. A caller asks extendedBy whether new data only continue the curve, then calls
 * appendPoints or replaceData. Only replaceData raises the data revision, and that is how the
 * envelope layer tells a changed curve from a grown one.
 */
#include "plots/IVLCurve.h"

#include <algorithm>
#include <cmath>

#include "plots/DoubleYPlot.h"

IVLCurve::IVLCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPCurve(keyAxis, valueAxis) {
    // On any other kind of plot the curve stays on the layer QCPCurve gave it.
    if (auto* plot = qobject_cast<DoubleYPlot*>(parentPlot()))
        setLayer(plot->curveLayer());
}

void IVLCurve::replaceData(const QVector<double>& keys, const QVector<double>& values) {
    const int count = std::min(keys.size(), values.size());
    // The point index is the curve parameter, which keeps the sweep's order.
    QVector<QCPCurveData> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = QCPCurveData(i, keys.at(i), values.at(i));
    // The parameters are 0, 1, 2 and so on, so the container can be told that the points are
    // sorted already.
    mDataContainer->set(points, true);
    noteDataReplaced();
}

// The points already held are not compared here, so extendedBy must have returned true for the
// same vectors. Data no longer than the curve add nothing.
void IVLCurve::appendPoints(const QVector<double>& keys, const QVector<double>& values) {
    const int count = std::min(keys.size(), values.size());
    QVector<QCPCurveData> points;
    for (int i = pointCount(); i < count; ++i)
        points.append(QCPCurveData(i, keys.at(i), values.at(i)));
    mDataContainer->add(points, true);
}

bool IVLCurve::extendedBy(const QVector<double>& keys, const QVector<double>& values) const {
    const int have = mDataContainer->size();
    if (std::min(keys.size(), values.size()) < have)
        return false;
    // NaN differs from itself, so without this a curve with one NaN in it would count as changed
    // at every new point. An empty curve is extended by any data.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    auto it = mDataContainer->constBegin();
    for (int i = 0; i < have; ++i, ++it) {
        if (!same(it->key, keys.at(i)) || !same(it->value, values.at(i)))
            return false;
    }
    return true;
}

int IVLCurve::pointCount() const {
    return mDataContainer->size();
}

void IVLCurve::columnGroups(const ColumnMap& map, int from, QVector<ColumnGroup>& out) const {
    QCPAxis* keys = mKeyAxis.data();
    QCPAxis* values = mValueAxis.data();
    if (!keys || !values)
        return;
    // A sweep's points are mostly a column or less apart: about one group each.
    reserveRoom(out, std::max(0, mDataContainer->size() - from));
    // Counts along with the iterator, so that groups carry indices into the whole curve, even when
    // only the points from a later index on are asked for.
    int i = from;
    for (auto it = mDataContainer->constBegin() + from; it != mDataContainer->constEnd(); ++it, ++i) {
        const QPointF p = keys->orientation() == Qt::Horizontal
                              ? QPointF(keys->coordToPixel(it->key), values->coordToPixel(it->value))
                              : QPointF(values->coordToPixel(it->value), keys->coordToPixel(it->key));
        ColumnGroups::addPoint(out, i,
                               std::isfinite(it->key) && std::isfinite(it->value)
                                   ? map.toDevice(p.x(), p.y())
                                   : QPointF(qQNaN(), qQNaN()));
    }
}

void IVLCurve::draw(QCPPainter* painter) {
    drawEnvelope(painter);
}
