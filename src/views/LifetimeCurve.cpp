#include "views/LifetimeCurve.h"

#include <cmath>

#include <qcustomplot.h>

#include "views/LifetimeGraph.h"

namespace {

// Appends the points of [first, last) holding the least and the greatest value, in key order.
// NaN values (gaps) count only when the whole run is NaN. Always two points, so that merged data
// stays a sequence of pairs (a run with one extreme point repeats it).
template <class It> void appendEnvelope(QVector<QCPGraphData>& out, It first, It last) {
    It low = last, high = last;
    for (It it = first; it != last; ++it) {
        if (std::isnan(it->value))
            continue;
        if (low == last || it->value < low->value)
            low = it;
        if (high == last || it->value > high->value)
            high = it;
    }
    if (low == last) {
        out.append(*first);
        out.append(*first);
        return;
    }
    if (high < low)
        std::swap(low, high);
    out.append(*low);
    out.append(*high);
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

void LifetimeCurve::compact() {
    const QSharedPointer<QCPGraphDataContainer> data = graph_->data();
    const auto begin = data->constBegin();
    const int size = data->size();
    const int toMerge = size - merged_ - kRawKept;
    if (toMerge <= 0)
        return;

    QVector<QCPGraphData> merged(begin, begin + merged_);
    auto pairsFor = [this](int points) { return 2 * ((points + width_ - 1) / width_); };
    while (merged.size() + pairsFor(toMerge) > kMergedMax) {
        // Coarsen the older part: neighbouring pairs become one pair.
        QVector<QCPGraphData> coarser;
        coarser.reserve(merged.size() / 2 + 2);
        int i = 0;
        for (; i + 4 <= merged.size(); i += 4)
            appendEnvelope(coarser, merged.cbegin() + i, merged.cbegin() + i + 4);
        for (; i < merged.size(); ++i)
            coarser.append(merged.at(i));
        merged = std::move(coarser);
        width_ *= 2;
    }

    QVector<QCPGraphData> out;
    out.reserve(merged.size() + pairsFor(toMerge) + kRawKept);
    out += merged;
    const auto rawBegin = begin + merged_;
    for (int i = 0; i < toMerge; i += width_)
        appendEnvelope(out, rawBegin + i, rawBegin + std::min(i + width_, toMerge));
    merged_ = out.size();
    for (auto it = rawBegin + toMerge; it != data->constEnd(); ++it)
        out.append(*it);
    data->set(out, true);
    dataReplaced();
}
