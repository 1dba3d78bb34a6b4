/*
 * Sorts a curve's points into pixel-column groups for the envelope painter, taking each column's
 * lowest and highest value from a min/max index. Data changes arrive through dataAppended and
 * dataReplaced. Appended points only extend the index, and columnGroups catches it up once more
 * before querying it, while changed values need the full rebuild.
 */
#include "plots/LifetimeGraph.h"

#include <algorithm>
#include <cmath>

#include "plots/DoubleYPlot.h"

LifetimeGraph::LifetimeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {
    // On a plot of another kind the cast gives null and the graph stays on the layer it was
    // created on.
    if (auto* plot = qobject_cast<DoubleYPlot*>(parentPlot()))
        setLayer(plot->curveLayer());
}

// The running length carries the dash phase from one segment to the next. With a pen 3 wide the
// pattern is 12 on, 6 off, so after a first segment of 20 the second starts 2 into the second
// dash.
QVector<QLineF> LifetimeGraph::dashes(const QVector<QPointF>& line, double penWidth) {
    QVector<QLineF> out;
    double length = 0.0;
    for (int i = 1; i < line.size(); ++i) {
        const QPointF a = line.at(i - 1), b = line.at(i);
        // A skipped segment adds nothing to the length, so the pattern resumes after a gap where
        // it stopped.
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
            continue;
        EnvelopePainter::appendDashes(out, EnvelopeTrace::Stroke{QLineF(a, b), length}, penWidth);
        length += QLineF(a, b).length();
    }
    return out;
}

int LifetimeGraph::pointCount() const {
    return mDataContainer->size();
}

void LifetimeGraph::dataAppended() {
    syncIndex();
}

void LifetimeGraph::dataReplaced() {
    // Every stored point may have moved (old points merged, or values mapped): built anew in one
    // pass, a few milliseconds for a full curve.
    const auto begin = mDataContainer->constBegin();
    index_.rebuild(mDataContainer->size(),
                   [&begin](long long i) { return (begin + static_cast<int>(i))->value; });
    noteDataReplaced();
}

void LifetimeGraph::syncIndex() const {
    const int size = mDataContainer->size();
    // Fewer points than indexed means the data shrank, so indexing starts again at zero. Values
    // changed under an equal or larger count go unnoticed here, which is why dataReplaced has to
    // be called for them.
    if (index_.size() > size)
        index_.clear();
    const auto begin = mDataContainer->constBegin();
    for (auto it = begin + static_cast<int>(index_.size()); it != mDataContainer->constEnd(); ++it)
        index_.append(it->value);
}

void LifetimeGraph::columnGroups(const ColumnMap& map, int from, QVector<ColumnGroup>& out) const {
    QCPAxis* keys = mKeyAxis.data();
    QCPAxis* values = mValueAxis.data();
    const int size = mDataContainer->size();
    if (!keys || !values || size == 0 || from >= size)
        return;
    syncIndex();
    const auto begin = mDataContainer->constBegin();
    auto point = [&](int i) {
        const QCPGraphData& d = *(begin + i);
        return map.toDevice(keys->coordToPixel(d.key), values->coordToPixel(d.value));
    };
    // The search below needs keys that rise with the pixel column. On a vertical or reversed key
    // axis each point is added singly instead.
    const bool columnsByKey = keys->orientation() == Qt::Horizontal && !keys->rangeReversed();
    if (!columnsByKey) {
        for (int i = from; i < size; ++i)
            ColumnGroups::addPoint(out, i, point(i));
        return;
    }
    auto keyLess = [](const QCPGraphData& d, double key) { return d.key < key; };
    auto firstFrom = [&](int lo, double key) {
        return static_cast<int>(std::lower_bound(begin + lo, begin + size, key, keyLess) - begin);
    };
    const int columns = map.columns();
    // One point on either side of the view, so the line runs out of it.
    const int first = std::max(from, firstFrom(0, keys->pixelToCoord(map.pixelOfColumn(0))) - 1);
    // The end is exclusive. With keys 0 to 9 and a view from 3 to 6, first is 2 and end is 7.
    const int end = std::min(size, firstFrom(first, keys->pixelToCoord(map.pixelOfColumn(columns))) + 1);
    int i = std::max(0, first);
    while (i < end) {
        const QPointF p = point(i);
        const int column = ColumnGroups::columnOf(p.x());
        if (column < 0 || column >= columns) {
            ColumnGroups::addPoint(out, i, p);
            ++i;
            continue;
        }
        // The column's points end where the next column's keys begin: galloping from here
        // touches memory near the column only, where a search over the rest of the data would not.
        const double nextKey = keys->pixelToCoord(map.pixelOfColumn(column + 1));
        // With five points in the column the step goes 1, 2, 4, 8, and the binary search then
        // covers only i + 4 to i + 8.
        int step = 1;
        while (i + step < end && (begin + i + step)->key < nextKey)
            step *= 2;
        const auto found =
            std::lower_bound(begin + i + step / 2, begin + std::min(end, i + step), nextKey, keyLess);
        // Rounding between pixels and keys can put point i itself at or past nextKey. Moving on by
        // at least one point keeps the loop from standing still.
        const int next = std::max(i + 1, static_cast<int>(found - begin));
        if (next - i < 3) {
            for (; i < next; ++i)
                ColumnGroups::addPoint(out, i, point(i));
            continue;
        }
        const MinMaxIndex::Range extent =
            index_.query(i, next, [&](long long k) { return (begin + static_cast<int>(k))->value; });
        if (extent.empty()) {
            ColumnGroups::addGap(out);
            i = next;
            continue;
        }
        // The line enters and leaves the column at its first and last point with a value.
        int a = i, b = next - 1;
        // Neither scan checks a bound; both rely on the extent not being empty to find a value to
        // stop at.
        while (!std::isfinite((begin + a)->value))
            ++a;
        while (!std::isfinite((begin + b)->value))
            --b;
        if (a > i)
            ColumnGroups::addGap(out);
        const double y1 = map.toDevice(0, values->coordToPixel(extent.low)).y();
        const double y2 = map.toDevice(0, values->coordToPixel(extent.high)).y();
        ColumnGroup group;
        group.column = column;
        // Missing values at the ends can leave one or two points between a and b; the count still
        // stays at three, the smallest run summarised here.
        group.count = b - a + 1 < 3 ? 3 : b - a + 1;
        group.firstIndex = i;
        group.first = point(a);
        group.last = point(b);
        // Low and high are device positions, and pixel y usually falls as the value rises, so the
        // two are put in order here.
        group.low = std::min(y1, y2);
        group.high = std::max(y1, y2);
        ColumnGroups::addColumn(out, group);
        if (b < next - 1)
            ColumnGroups::addGap(out);
        i = next;
    }
}

void LifetimeGraph::draw(QCPPainter* painter) {
    drawEnvelope(painter);
}
