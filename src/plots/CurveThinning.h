#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include <QVector>

// How a long curve is thinned for drawing, for the lifetime plot's growing curves (LifetimeCurve)
// and the data viewer's saved ones alike: a run of consecutive points is stood for by the two of
// them holding its least and its greatest value, in their order, so that the drawn envelope of the
// curve stays that of every point, and every point drawn is a measured one. A NaN value (a gap)
// is not an extreme.
namespace CurveThinning {

// The indexes in [first, last) of the least and the greatest value, the smaller first; both -1
// when every value of the run is NaN.
template <typename ValueAt> std::pair<int, int> extremes(int first, int last, ValueAt valueAt) {
    int low = -1;
    int high = -1;
    double lowest = 0.0;
    double highest = 0.0;
    for (int i = first; i < last; ++i) {
        const double value = valueAt(i);
        if (std::isnan(value))
            continue;
        if (low < 0 || value < lowest) {
            low = i;
            lowest = value;
        }
        if (high < 0 || value > highest) {
            high = i;
            highest = value;
        }
    }
    return {std::min(low, high), std::max(low, high)};
}

// The indexes of the points of a curve of count points that are drawn when it may hold about
// bound of them: all of them when it has no more, else the extremes of runs of equal length,
// with the first and the last point kept so that the curve spans its whole time. A run with no
// value keeps its first point, a gap.
template <typename ValueAt> QVector<int> kept(int count, int bound, ValueAt valueAt) {
    QVector<int> rows;
    if (count <= bound) {
        rows.resize(count);
        for (int i = 0; i < count; ++i)
            rows[i] = i;
        return rows;
    }
    const int half = std::max(1, bound / 2);
    const int width = (count + half - 1) / half;
    rows.reserve(bound + 2);
    for (int first = 0; first < count; first += width) {
        const int last = std::min(first + width, count);
        auto [low, high] = extremes(first, last, valueAt);
        if (low < 0)
            low = high = first;
        for (int i : {first == 0 ? 0 : -1, low, high, last == count ? count - 1 : -1})
            if (i >= 0 && (rows.isEmpty() || i > rows.back()))
                rows.append(i);
    }
    return rows;
}

} // namespace CurveThinning
