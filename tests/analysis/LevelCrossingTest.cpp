// The level rule that the live stop rule and a file read back share, on rows worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "analysis/LevelCrossing.h"

namespace {

struct Case {
    const char* name;
    std::vector<double> luminance; // rows one hour apart from t = 0
    double fraction;
    int l0_rows;
    std::optional<int> confirmed_at; // the row whose arrival confirms the crossing
    std::optional<double> hours;     // the crossing's time
    std::optional<double> pending;   // unconfirmed at the end
};

const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(LevelCrossing, ReachedOnTheThirdRowAtOrBelowAndTimedBetweenTheCrossingRowAndTheOneBefore) {
    const std::vector<Case> cases{
        // 100 -> 80 crosses 90 half way: 0.5 h; confirmed by the third low row.
        {"plain fall", {100, 80, 79, 78, 77}, 0.9, 1, 3, 0.5, std::nullopt},
        // A row exactly at the level gives its own time.
        {"at the level", {100, 95, 90, 89, 88}, 0.9, 1, 4, 2.0, std::nullopt},
        // One low reading that the next one contradicts is no crossing; the later fall is.
        {"single dip", {100, 85, 96, 95, 88, 87, 86}, 0.9, 1, 6, 3.0 + 5.0 / 7.0, std::nullopt},
        // Two low rows then a high one: the run starts again.
        {"two then up", {100, 89, 88, 91, 89, 88, 87}, 0.9, 1, 6, 3.5, std::nullopt},
        // Only two low rows at the end: not reached, but pending from the first of them.
        {"too few rows", {100, 95, 85, 84}, 0.9, 1, std::nullopt, std::nullopt, 1.5},
        // L0 from the first two rows (mean 100); the first row is never a crossing itself.
        {"l0 of two rows", {110, 90, 89, 88, 87}, 0.9, 2, 3, 1.0, std::nullopt},
        // Non-finite rows take no part.
        {"nan rows", {100, NaN, 80, 79, NaN, 78}, 0.9, 1, 5, 1.0, std::nullopt},
        // No light at the start: no level to reach.
        {"dark start", {0, 0, 0, 0}, 0.9, 1, std::nullopt, std::nullopt, std::nullopt},
        // The first row after L0 already below: the row before it is L0 itself, above the level.
        {"at once", {100, 40, 40, 40}, 0.5, 1, 3, 1.0 * 50.0 / 60.0, std::nullopt},
    };
    for (const Case& c : cases) {
        LevelCrossing level(c.fraction, c.l0_rows);
        std::optional<int> confirmed;
        for (std::size_t row = 0; row < c.luminance.size(); ++row)
            if (level.add(3600.0 * double(row), c.luminance[row]) && !confirmed)
                confirmed = int(row);
        EXPECT_EQ(confirmed, c.confirmed_at) << c.name;
        ASSERT_EQ(level.crossingSeconds().has_value(), c.hours.has_value()) << c.name;
        if (c.hours) {
            EXPECT_NEAR(*level.crossingSeconds() / 3600.0, *c.hours, 1e-9) << c.name;
        }
        ASSERT_EQ(level.pendingSeconds().has_value(), c.pending.has_value()) << c.name;
        if (c.pending) {
            EXPECT_NEAR(*level.pendingSeconds() / 3600.0, *c.pending, 1e-9) << c.name;
        }
    }
}

TEST(LevelCrossing, TimeZeroAndL0AreTheFirstRowsOfTheTest) {
    LevelCrossing level(0.5, 3);
    level.add(600.0, 90.0);
    EXPECT_FALSE(level.l0().has_value());
    level.add(1200.0, 100.0);
    level.add(1800.0, 110.0);
    EXPECT_EQ(level.t0(), 600.0);
    EXPECT_EQ(level.l0(), 100.0);
}

} // namespace
