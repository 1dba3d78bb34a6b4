// The pixel rules of a lifetime test on points worked out by hand: which point decides what.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/Errors.h"
#include "models/LifetimeRules.h"
#include "models/PixelRules.h"
#include "models/SettingsDefaults.h"

namespace {

struct Point {
    double current; // A; a point without a reading is written as -1
    double luminance;
};

PointRecord recordOf(double time, const Point& p) {
    const bool reading = p.current >= 0;
    return PointRecord{{"time", time},
                       {"voltage", 3.0},
                       {"Current", reading ? p.current : 0.0},
                       {"Illuminance", p.luminance},
                       {"Luminance", p.luminance},
                       {"White Count", 0.0},
                       {"Current Efficiency", 0.0},
                       {"Power Efficiency", 0.0}};
}

struct Case {
    const char* name;
    LifetimeRules rules;
    bool multi_pixel;
    std::vector<Point> points; // one per cycle, 60 s apart
    std::optional<int> decided_at;
    const char* reason;
    bool switched_out;
    const char* text;
};

TEST(PixelRules, EachRuleDecidesAtThePointThatShowsIt) {
    const LifetimeRules defaults;
    const LifetimeRules lt90{true, 90};
    const std::vector<Case> cases{
        {"healthy", defaults, true, {{1e-3, 100}, {1e-3, 99}, {1e-3, 98}}, std::nullopt, "", false, ""},
        {"no reading twice",
         defaults,
         true,
         {{1e-3, 100}, {-1, 0}, {-1, 0}, {1e-3, 100}},
         2,
         "shorted",
         true,
         "Pixel 2 switched out: shorted (no reading at 3 V in two consecutive cycles)"},
        {"no reading once",
         defaults,
         true,
         {{1e-3, 100}, {-1, 0}, {1e-3, 100}, {-1, 0}},
         std::nullopt,
         "",
         false,
         ""},
        {"ten times the first",
         defaults,
         true,
         {{1e-3, 100}, {5e-3, 100}, {10.5e-3, 100}},
         2,
         "shorted",
         true,
         "Pixel 2 switched out: shorted (0.0105 A, more than 10 times its first reading of 0.001 A)"},
        {"open",
         defaults,
         true,
         {{1e-3, 100}, {1e-6, 0.5}, {1e-6, 0.5}},
         2,
         "open",
         false,
         "Pixel 2 open (1e-06 A and 0.5 cd/m² in two consecutive cycles, below 1 % of its first reading of "
         "0.001 A and 100 cd/m²); it stays measured"},
        // Dark but drawing current: not open.
        {"dark only", defaults, true, {{1e-3, 100}, {1e-3, 0}, {1e-3, 0}}, std::nullopt, "", false, ""},
        // One pixel alone is not judged for failures, nor with switch-out off.
        {"single pixel", defaults, false, {{1e-3, 100}, {-1, 0}, {-1, 0}}, std::nullopt, "", false, ""},
        {"switch-out off",
         LifetimeRules::off(),
         true,
         {{1e-3, 100}, {-1, 0}, {-1, 0}},
         std::nullopt,
         "",
         false,
         ""},
        {"stop level",
         lt90,
         true,
         {{1e-3, 100}, {1e-3, 95}, {1e-3, 85}, {1e-3, 84}, {1e-3, 83}},
         4,
         "reached LT90",
         true,
         "Pixel 2 reached LT90 at 0.0 h"},
        {"stop level, one pixel",
         {false, 90},
         false,
         {{1e-3, 100}, {1e-3, 85}, {1e-3, 84}, {1e-3, 83}},
         3,
         "reached LT90",
         true,
         "Pixel 2 reached LT90 at 0.0 h"},
    };
    for (const Case& c : cases) {
        PixelRules rules(c.rules, c.multi_pixel);
        std::optional<int> decided;
        std::optional<PixelEvent> event;
        for (std::size_t k = 0; k < c.points.size() && !decided; ++k) {
            const PointRecord point = recordOf(60.0 * double(k), c.points[k]);
            event = rules.judge(2, point, c.points[k].current >= 0);
            if (event)
                decided = int(k);
        }
        EXPECT_EQ(decided, c.decided_at) << c.name;
        if (!event)
            continue;
        EXPECT_EQ(event->pixel, 2) << c.name;
        EXPECT_EQ(event->reason, c.reason) << c.name;
        EXPECT_EQ(event->switched_out, c.switched_out) << c.name;
        EXPECT_EQ(event->text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(event->time, 60.0 * *decided) << c.name;
        EXPECT_TRUE(event->at.isValid()) << c.name;
    }
}

TEST(PixelRules, AnOpenPixelIsReportedOnceAndARestartedTestCountsOnFromItsRows) {
    PixelRules rules(LifetimeRules{true, 90}, true);
    // Rows of the files: first reading 1 mA, 100 cd/m², then two below the level.
    EXPECT_FALSE(rules.seed(3, recordOf(0, {1e-3, 100})));
    EXPECT_FALSE(rules.seed(3, recordOf(3600, {1e-3, 85})));
    EXPECT_FALSE(rules.seed(3, recordOf(7200, {1e-3, 84})));
    // The third row below the level comes from the resumed run and ends the pixel's test.
    const std::optional<PixelEvent> level = rules.judge(3, recordOf(10800, {1e-3, 83}), true);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->text, "Pixel 3 reached LT90 at 0.7 h");

    // The 10-times rule takes the files' first reading.
    EXPECT_TRUE(rules.judge(3, recordOf(14400, {11e-3, 83}), true));

    rules.markOpen(4);
    rules.judge(4, recordOf(0, {1e-3, 100}), true);
    EXPECT_FALSE(rules.judge(4, recordOf(60, {1e-7, 0}), true));
    EXPECT_FALSE(rules.judge(4, recordOf(120, {1e-7, 0}), true)); // already marked
}

TEST(PixelRules, ACycleInWhichNoPixelFoundAReadingIsTheChannelsFailureNotAShort) {
    PixelRules rules(LifetimeRules{}, true);
    rules.judge(2, recordOf(0, {1e-3, 100}), true);
    EXPECT_FALSE(rules.judge(2, recordOf(60, {-1, 0}), false));
    // The whole channel silent for two cycles: neither counts nor breaks the count under way.
    EXPECT_FALSE(rules.judge(2, recordOf(120, {-1, 0}), false, true));
    EXPECT_FALSE(rules.judge(2, recordOf(180, {-1, 0}), false, true));
    const std::optional<PixelEvent> shorted = rules.judge(2, recordOf(240, {-1, 0}), false);
    ASSERT_TRUE(shorted);
    EXPECT_EQ(shorted->reason, "shorted");
}

// Read on range 1 (0.5 mA resolution), a pixel without current shows only noise: ten times its
// first noisy reading is no short, ten times the resolution is.
TEST(PixelRules, ThePointsOfAPixelWithoutCurrentAreNoShortUntilTheyPassTenTimesTheResolution) {
    PixelRules rules(LifetimeRules{}, true, 5e-4);
    EXPECT_FALSE(rules.judge(2, recordOf(0, {1e-6, 0}), true));
    EXPECT_FALSE(rules.judge(2, recordOf(60, {2e-5, 0}), true));
    EXPECT_FALSE(rules.judge(2, recordOf(120, {4.9e-3, 0}), true));
    const std::optional<PixelEvent> shorted = rules.judge(2, recordOf(180, {5.1e-3, 0}), true);
    ASSERT_TRUE(shorted);
    EXPECT_EQ(shorted->reason, "shorted");
}

TEST(LifetimeRules, ReadFromTheRulesSectionWithDefaultsForWhatItLacks) {
    SettingsDict settings = SettingsDefaults::initialLifetime();
    EXPECT_EQ(LifetimeRules::of(settings), (LifetimeRules{true, 0}));
    settings.set("RULES", "switch_out", 0);
    settings.set("RULES", "stop_at", 50);
    EXPECT_EQ(LifetimeRules::of(settings), (LifetimeRules{false, 50}));

    SettingsDict without;
    without.setSection("SYSTEM", SettingsDefaults::initialSection("SYSTEM"));
    EXPECT_EQ(LifetimeRules::of(without), LifetimeRules{});

    for (int refused : {1, 60, 100, -90}) {
        settings.set("RULES", "stop_at", refused);
        EXPECT_THROW(LifetimeRules::of(settings), SettingsError) << refused;
    }
}

} // namespace
