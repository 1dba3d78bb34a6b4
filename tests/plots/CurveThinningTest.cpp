// The thinning of long curves that the lifetime plot and the data viewer share: each run stood for
// by its least and greatest value in their order, the ends kept, gaps kept as gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plots/CurveThinning.h"

namespace {

TEST(CurveThinning, ExtremesInTheirOrderAndNaNNeverOne) {
    const QVector<double> values{3.0, std::nan(""), 9.0, 1.0, 9.0, 2.0};
    auto at = [&](int i) { return values[i]; };
    // The greatest (9 at 2, the first of two) comes before the least (1 at 3).
    EXPECT_EQ(CurveThinning::extremes(0, 6, at), std::make_pair(2, 3));
    EXPECT_EQ(CurveThinning::extremes(4, 6, at), std::make_pair(4, 5));
    EXPECT_EQ(CurveThinning::extremes(1, 2, at), std::make_pair(-1, -1));
}

TEST(CurveThinning, LongCurvesKeepTheirEndsAndEveryExtreme) {
    // 1000 points into about 100: runs of 20 points, each of which has its least value at its
    // 5th point and its greatest at its 15th; the run from 400 on is all NaN.
    QVector<double> values(1000);
    for (int i = 0; i < values.size(); ++i)
        values[i] = i % 20 == 5 ? -1.0 : i % 20 == 15 ? 100.0 + i : 50.0;
    for (int i = 400; i < 420; ++i)
        values[i] = std::nan("");
    auto at = [&](int i) { return values[i]; };
    const QVector<int> kept = CurveThinning::kept(int(values.size()), 100, at);
    EXPECT_EQ(kept.front(), 0);
    EXPECT_EQ(kept.back(), 999);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_TRUE(kept.contains(405) == false && kept.contains(400)); // the gap keeps its first point
    for (int run = 0; run < 50; ++run) {
        if (run == 20)
            continue;
        EXPECT_TRUE(kept.contains(run * 20 + 5) && kept.contains(run * 20 + 15)) << run;
    }
    EXPECT_LE(kept.size(), 102);
    // A curve within the bound keeps every point.
    EXPECT_EQ(CurveThinning::kept(50, 100, at).size(), 50);
}

} // namespace
