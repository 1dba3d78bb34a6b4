#pragma once

#include <functional>

#include <QtGlobal>

#include "plots/PlotSupport.h"

class LifetimeGraph;
class QCPGraph;

// The points of one lifetime curve, held in its graph with a bound on their number.
//
// A long test at a short interval measures tens of millions of points per pixel; the data files
// keep every row, the plot need not. The newest kRawKept points are always kept as measured. When
// the curve reaches kBound stored points, the older points are merged: each run of consecutive
// points becomes the two of them holding the run's least and greatest value, in time order. As
// the test grows, neighbouring merged pairs are merged again, so the merged part never exceeds
// kMergedMax points and covers the older part of the run evenly. Every stored point is a measured
// point, and every extreme is kept, so the drawn envelope of the whole run stays the same.
class LifetimeCurve {
public:
    static constexpr int kBound = 100000;    // stored points per curve at most
    static constexpr int kRawKept = 50000;   // newest points kept as measured
    static constexpr int kMergedMax = 25000; // stored points of the merged, older part at most

    explicit LifetimeCurve(QCPGraph* graph);

    void append(double key, double value);
    void clear();
    // Puts every stored value through f (a NaN breaks the line there) and takes the bounds anew.
    void mapValues(const std::function<double(double)>& f);

    QCPGraph* graph() const { return graph_; }
    int storedCount() const;
    int mergedCount() const { return merged_; }
    qint64 appendedCount() const { return appended_; }
    // Measured points that each newly merged pair stands for.
    int mergeWidth() const { return width_; }
    const DataBounds& bounds() const { return bounds_; }

private:
    void compact();

    // Tells a graph that draws envelopes how its data changed.
    void dataReplaced();

    QCPGraph* graph_;
    LifetimeGraph* envelope_;
    int merged_ = 0; // the leading stored points that are merged pairs
    int width_ = 2;
    qint64 appended_ = 0;
    DataBounds bounds_;
};
