#include "plots/LifetimeCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <qcustomplot.h>

#include "plots/CurveThinning.h"
#include "plots/LifetimeGraph.h"

namespace {

// Writes the points of [first, last) that stand for it (CurveThinning::extremes) at out and
// out + 1, and returns out + 2; a run that is all NaN gives its first point. Always two points, so
// that merged data stays a sequence of pairs (a run with one extreme point repeats it). Both are
// read before either is written, so out may lie within the run.
QCPGraphData* writeEnvelope(QCPGraphData* out, const QCPGraphData* first, const QCPGraphData* last) {
    auto [low, high] =
        CurveThinning::extremes(0, static_cast<int>(last - first), [first](int i) { return first[i].value; });
    if (low < 0)
        low = high = 0;
    const QCPGraphData a = first[low], b = first[high];
    out[0] = a;
    out[1] = b;
    return out + 2;
}

} // namespace

LifetimeCurve::LifetimeCurve(QCPGraph* graph)
    : graph_(graph), envelope_(dynamic_cast<LifetimeGraph*>(graph)) {}

void LifetimeCurve::dataReplaced() {
    if (envelope_)
        envelope_->dataReplaced();
}

int LifetimeCurve::storedCount() const {
    return graph_->data()->size();
}

void LifetimeCurve::append(double key, double value) {
    const auto data = graph_->data();
    // A key before the last one is sorted in between: the graph's data changed, not just grew.
    const bool inBetween = !data->isEmpty() && key < (data->constEnd() - 1)->key;
    graph_->addData(key, value);
    if (inBetween)
        dataReplaced();
    else if (envelope_)
        envelope_->dataAppended();
    bounds_.include(key, value);
    ++appended_;
    if (graph_->data()->size() >= kBound)
        compact();
}

void LifetimeCurve::clear() {
    graph_->data()->clear();
    // Give the memory of a long run back rather than keeping it for the next one.
    graph_->data()->squeeze(true, true);
    dataReplaced();
    merged_ = 0;
    width_ = 2;
    appended_ = 0;
    bounds_ = DataBounds();
}

void LifetimeCurve::mapValues(const std::function<double(double)>& f) {
    bounds_ = DataBounds();
    for (auto it = graph_->data()->begin(); it != graph_->data()->end(); ++it) {
        it->value = f(it->value);
        bounds_.include(it->key, it->value);
    }
    dataReplaced();
}

// Merged in place, so that the curve keeps its storage: a fresh copy of a full curve touches some
// 400 new memory pages, and with 24 curves compacting in the same cycle that froze the window for
// a tenth of a second. Each pass writes at or before the point it reads next: pairs stand for two
// or more points, and the merged part ends up shorter than the points it replaces (kMergedMax).
void LifetimeCurve::compact() {
    static_assert(kMergedMax < kBound - kRawKept, "the merged part must fit where the merged points were");
    const QSharedPointer<QCPGraphDataContainer> data = graph_->data();
    const int size = data->size();
    const int toMerge = size - merged_ - kRawKept;
    if (toMerge <= 0)
        return;
    QCPGraphData* const points = &*data->begin();

    auto pairsFor = [this](int points) { return 2 * ((points + width_ - 1) / width_); };
    int merged = merged_;
    while (merged + pairsFor(toMerge) > kMergedMax) {
        // Coarsen the older part: neighbouring pairs become one pair.
        QCPGraphData* out = points;
        int i = 0;
        for (; i + 4 <= merged; i += 4)
            out = writeEnvelope(out, points + i, points + i + 4);
        for (; i < merged; ++i)
            *out++ = points[i];
        merged = static_cast<int>(out - points);
        width_ *= 2;
    }

    QCPGraphData* out = points + merged;
    const QCPGraphData* const raw = points + merged_;
    for (int i = 0; i < toMerge; i += width_)
        out = writeEnvelope(out, raw + i, raw + std::min(i + width_, toMerge));
    merged_ = static_cast<int>(out - points);
    out = std::copy(raw + toMerge, static_cast<const QCPGraphData*>(points + size), out);

    // The points left behind the compacted data get keys past every real one, so that removing
    // the points after the last real key, which expects keys in order, drops exactly them.
    const double lastKey = (out - 1)->key;
    for (QCPGraphData* it = out; it != points + size; ++it)
        it->key = std::numeric_limits<double>::infinity();
    data->removeAfter(lastKey);
    dataReplaced();
}
