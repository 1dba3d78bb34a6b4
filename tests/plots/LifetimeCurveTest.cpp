/*
 * Appends long synthetic signals to a LifetimeCurve and checks what its graph still holds once old
 * points have been merged. Below the bound nothing is merged; from there on the stored count must
 * stay limited while extremes, spikes and the newest points survive. The signal is a pure function
 * of the index, so a stored point can be compared with the measurement at its key without keeping
 * a copy of the input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <qcustomplot.h>

#include "plots/LifetimeCurve.h"

namespace {

// A decaying signal with noise and with sharp spikes up and down that must survive merging.
double signal(qint64 i) {
    // The unsigned product wraps without undefined behaviour and gives the same bits on each call,
    // so the noise is repeatable. Sixteen of those bits map to a value from -0.5 up to just under
    // 0.5.
    const quint64 h = static_cast<quint64>(i) * 0x9E3779B97F4A7C15ull;
    const double noise = static_cast<double>((h >> 40) & 0xFFFF) / 65536.0 - 0.5;
    double v = 10.0 * std::exp(-static_cast<double>(i) / 2e5) + std::sin(i * 1e-3) + 0.2 * noise;
    // Upward spikes fall at 17, 9990 and so on, downward ones at 5, 7924 and so on. Each is a
    // single sample wide, so averaging would flatten it.
    if (i % 9973 == 17)
        v += 25.0;
    if (i % 7919 == 5)
        v -= 25.0;
    return v;
}

} // namespace

TEST(LifetimeCurve, KeepsEveryPointUpToTheBound) {
    QCustomPlot plot;
    // The graph registers with the plot, which owns it, so the plot is declared first and outlives
    // the curve.
    LifetimeCurve curve(new QCPGraph(plot.xAxis, plot.yAxis));
    // Stops one point short of the bound, the last count at which nothing may have been merged.
    for (int i = 0; i < LifetimeCurve::kBound - 1; ++i)
        curve.append(i, signal(i));
    EXPECT_EQ(curve.storedCount(), LifetimeCurve::kBound - 1);
    EXPECT_EQ(curve.mergedCount(), 0);
    curve.clear();
    EXPECT_EQ(curve.storedCount(), 0);
    EXPECT_FALSE(curve.bounds().hasKeys());
}

TEST(LifetimeCurve, BoundHoldsAndTheEnvelopeKeepsTheExtremes) {
    QCustomPlot plot;
    LifetimeCurve curve(new QCPGraph(plot.xAxis, plot.yAxis));
    const qint64 total = 450000;
    double globalMin = INFINITY, globalMax = -INFINITY;
    int largest = 0;
    for (qint64 i = 0; i < total; ++i) {
        curve.append(static_cast<double>(i), signal(i));
        globalMin = std::min(globalMin, signal(i));
        globalMax = std::max(globalMax, signal(i));
        // Taken after each append, because a merge lowers the count and the final size alone would
        // hide an overshoot.
        largest = std::max(largest, curve.storedCount());
    }
    EXPECT_LE(largest, LifetimeCurve::kBound);
    EXPECT_LE(curve.mergedCount(), LifetimeCurve::kMergedMax);
    EXPECT_EQ(curve.appendedCount(), total);
    EXPECT_GT(curve.mergedCount(), 0);
    EXPECT_DOUBLE_EQ(curve.bounds().valueMin, globalMin);
    EXPECT_DOUBLE_EQ(curve.bounds().valueMax, globalMax);
    EXPECT_DOUBLE_EQ(curve.bounds().keyMax, total - 1.0);

    const auto data = curve.graph()->data();
    // Every stored point is a measured point, in time order.
    double previous = -1;
    // Minus infinity marks an index without a stored point, which the spike check below relies on.
    QVector<double> storedMax(total, -INFINITY); // stored value at its key (or nothing)
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        ASSERT_GE(it->key, previous);
        previous = it->key;
        ASSERT_DOUBLE_EQ(it->value, signal(static_cast<qint64>(it->key))) << it->key;
        storedMax[static_cast<int>(it->key)] = it->value;
    }
    // The newest points are kept as measured.
    const int stored = data->size();
    ASSERT_GE(stored, LifetimeCurve::kRawKept);
    for (int j = 0; j < LifetimeCurve::kRawKept; ++j)
        ASSERT_DOUBLE_EQ((data->constBegin() + stored - 1 - j)->key, static_cast<double>(total - 1 - j));
    // Every spike, up or down, survives.
    for (qint64 i = 0; i < total; ++i) {
        if (i % 9973 == 17 || i % 7919 == 5) {
            EXPECT_GT(storedMax[static_cast<int>(i)], -INFINITY) << "spike at " << i << " was merged away";
        }
    }

    // Envelope per window: the stored extremes within a window widened by one merge bucket
    // reach the measured extremes of the window.
    const int widen = 2 * curve.mergeWidth();
    // Whole windows only: 112 of them cover the first 448000 points.
    for (qint64 start = 0; start + 4000 <= total; start += 4000) {
        double rawMax = -INFINITY, rawMin = INFINITY, keptMax = -INFINITY, keptMin = INFINITY;
        for (qint64 i = start; i < start + 4000; ++i) {
            rawMax = std::max(rawMax, signal(i));
            rawMin = std::min(rawMin, signal(i));
        }
        const double from = std::max<double>(0, start - widen), to = start + 4000 + widen;
        // With false, findBegin starts at the first key not below the limit instead of one point
        // earlier.
        for (auto it = data->findBegin(from, false); it != data->constEnd() && it->key < to; ++it) {
            keptMax = std::max(keptMax, it->value);
            keptMin = std::min(keptMin, it->value);
        }
        // Not an equality, since the widened window can take in a higher neighbour.
        EXPECT_GE(keptMax, rawMax) << "window " << start;
        EXPECT_LE(keptMin, rawMin) << "window " << start;
    }
}

TEST(LifetimeCurve, GapsOfMissingValuesDoNotHideTheData) {
    QCustomPlot plot;
    LifetimeCurve curve(new QCPGraph(plot.xAxis, plot.yAxis));
    // Odd thousands are missing, such as 1000 to 1999, and the spike at 2345 lies in a valid
    // stretch between two gaps.
    for (int i = 0; i < LifetimeCurve::kBound; ++i)
        curve.append(i, (i / 1000) % 2 ? std::nan("") : 1.0 + (i == 2345 ? 9.0 : 0.0));
    // Reaching the bound has to trigger a merge, so fewer points remain than were appended.
    EXPECT_LT(curve.storedCount(), LifetimeCurve::kBound);
    // Comparisons with NaN are false, so a minimum or maximum seeded with a missing value would
    // never move on to the spike.
    EXPECT_DOUBLE_EQ(curve.bounds().valueMax, 10.0);
    bool spikeKept = false;
    for (auto it = curve.graph()->data()->constBegin(); it != curve.graph()->data()->constEnd(); ++it)
        spikeKept |= it->key == 2345.0 && it->value == 10.0;
    EXPECT_TRUE(spikeKept);
}
