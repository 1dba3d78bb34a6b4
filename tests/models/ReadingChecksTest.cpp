// The checks of a run's readings on points worked out by hand: which point shows a saturated
// light sensor or a pixel without current, and which show nothing.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "models/ReadingChecks.h"

namespace {

using Kind = ReadingWarning::Kind;
using Run = ReadingChecks::Run;

// The 5000 lx range: 0.1152 lx per count, 65535 counts.
constexpr double kTop = 7549.632;
// One count is the tolerance at the top: two points running at kTop - kCount (7549.5168 lx) still
// count as saturated, while two at kTop - 2 * kCount (7549.4016 lx) do not.
constexpr double kCount = 0.1152;

// One measured point as a row of a case; the test loop turns it into the PointRecord handed to the
// checks.
struct Point {
    double at; // V in a sweep, s in a lifetime test
    double current;
    double illuminance;
    double white;
    // False when the channel gave no reading. The 0.0 stored as current then says nothing about
    // the pixel, so a sweep of 4e-12 A followed by such a point must end without a no-current
    // warning.
    bool reading = true;
};

// An expected warning. `point` is the index whose call returns it, while `at` is the position it
// reports, which can be earlier: in the first case the point at 5.4 V (index 2) decides, but the
// warning names 5.300023 V, where the pinned stretch began.
struct Decided {
    int point; // index of the point that decides it; -1 for the end of the sweep
    Kind kind;
    double at;
    const char* text;
};

// `lux_range_index` sets the full scale the illuminance is judged against. Index 1 goes with kTop;
// index 0 is the largest range, so its warning text cannot advise a larger one.
struct Case {
    const char* name;
    Run run;
    int lux_range_index;
    std::vector<Point> points;
    std::vector<Decided> decided;
};

// Far above the nanoamperes that pass for no current, so the saturation cases cannot also raise a
// no-current warning.
constexpr double kLit = 0.03; // A: a pixel that draws plenty

// Feeds each case's points in order to a checker of its own, then compares the warnings returned,
// in order, with the expected list. An empty list means that the run must stay silent.
TEST(ReadingChecks, EachWarningComesOnceFromThePointThatShowsIt) {
    // The voltage is shortened in the text: 5.300023 V reads as 5.3 V here, although `at` keeps
    // the full value.
    const char* saturated = "Pixel 1: light sensor saturated from 5.3 V; choose a larger illuminance range";
    // Saturation takes two points running, on illuminance or on white count. For current, 6e-9 A
    // still passes for none and 3e-8 A does not, by magnitude, and a single point with current
    // clears a whole sweep. A lifetime test decides at its third point instead, and current at the
    // first point rules the warning out for good.
    const std::vector<Case> cases{
        {"illuminance pinned while the white count rises",
         Run::Sweep,
         1,
         {{5.2, kLit, 7397.68, 38529},
          {5.300023, kLit, kTop, 40258},
          {5.4, kLit, kTop, 41964},
          {5.5, kLit, kTop, 43647}},
         {{2, Kind::Saturated, 5.300023, saturated}}},
        {"one noisy point at the top",
         Run::Sweep,
         1,
         {{5.2, kLit, 7400.0, 38529},
          {5.3, kLit, kTop, 39000},
          {5.4, kLit, 7420.0, 38700},
          {5.5, kLit, kTop, 38800}},
         {}},
        {"light wavering within the top count",
         Run::Sweep,
         1,
         {{5.3, kLit, kTop - kCount, 39000}, {5.4, kLit, kTop, 39001}},
         {{1, Kind::Saturated, 5.3, saturated}}},
        {"just below the top",
         Run::Sweep,
         1,
         {{5.3, kLit, kTop - 2 * kCount, 39000}, {5.4, kLit, kTop - 2 * kCount, 39001}},
         {}},
        {"white count at full scale",
         Run::Sweep,
         2,
         {{5.3, kLit, 900.0, 65535}, {5.4, kLit, 901.0, 65535}},
         {{1, Kind::Saturated, 5.3, saturated}}},
        {"pinned on the largest range",
         Run::Sweep,
         0,
         {{9.0, kLit, 120795.955, 40000}, {9.5, kLit, 120795.955, 41000}},
         {{1, Kind::Saturated, 9.0,
           "Pixel 1: light sensor saturated from 9 V, even on the largest illuminance range"}}},
        {"pinned through a lifetime test as the pixel ages",
         Run::Lifetime,
         1,
         {{0.01, kLit, kTop, 40000}, {5400.0, kLit, kTop, 39950}, {10800.0, kLit, kTop, 39900}},
         {{1, Kind::Saturated, 0.01,
           "Pixel 1: light sensor saturated from 0.0 h; choose a larger illuminance range"}}},
        {"no current through a whole sweep",
         Run::Sweep,
         1,
         {{0.0, 4e-12, 0, 0}, {1.0, -1.4e-9, 0, 0}, {2.0, 6e-9, 0, 0}},
         {{-1, Kind::NoCurrent, 2.0, "Pixel 1 draws no current: check its contact"}}},
        {"a dim pixel draws current",
         Run::Sweep,
         1,
         {{0.0, 4e-12, 0, 0}, {1.0, 2e-9, 0, 0}, {2.0, 3e-8, 0.2, 1}},
         {}},
        {"no reading: far too much current, not none",
         Run::Sweep,
         1,
         {{0.0, 4e-12, 0, 0}, {1.0, 0.0, 0, 0, false}},
         {}},
        {"microamperes, on whatever range: current",
         Run::Sweep,
         1,
         {{0.0, 2e-6, 0, 0}, {1.0, -1e-6, 0, 0}},
         {}},
        {"no current through the first cycles of a lifetime test",
         Run::Lifetime,
         1,
         {{0.0, 1e-9, 0, 0}, {60.0, -2e-9, 0, 0}, {120.0, 1e-9, 0, 0}, {180.0, 1e-9, 0, 0}},
         {{2, Kind::NoCurrent, 120.0, "Pixel 1 draws no current: check its contact"}}},
        {"current in the first cycles, gone later",
         Run::Lifetime,
         1,
         {{0.0, kLit, 100, 50}, {60.0, 1e-9, 0, 0}, {120.0, 1e-9, 0, 0}, {180.0, 1e-9, 0, 0}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the checker remembers earlier points and the warnings
        // it has given.
        ReadingChecks checks(c.run, c.lux_range_index);
        std::vector<Decided> seen;
        const auto take = [&](int index, const std::optional<ReadingWarning>& warning) {
            if (!warning)
                return;
            EXPECT_EQ(warning->pixel, 1);
            // The number of warnings seen so far is the index of the next expected one. A surplus
            // warning has no text to compare with, so it is only stored, and the size check after
            // the loop reports it.
            if (seen.size() < c.decided.size()) {
                EXPECT_EQ(warning->text.toStdString(), c.decided[seen.size()].text);
            }
            seen.push_back({index, warning->kind, warning->at, nullptr});
        };
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const Point& p = c.points[i];
            // `at` goes in under both "time" and "voltage", so one table serves lifetime tests and
            // sweeps alike.
            const PointRecord record{{"time", p.at},
                                     {"voltage", p.at},
                                     {"Current", p.current},
                                     {"Illuminance", p.illuminance},
                                     {"Luminance", p.illuminance},
                                     {"White Count", p.white},
                                     {"Current Efficiency", 0.0},
                                     {"Power Efficiency", 0.0}};
            take(int(i), checks.point(1, record, p.reading));
        }
        // A sweep's no-current verdict needs its end, hence index -1; in a lifetime test it comes
        // out of point() itself.
        if (c.run == Run::Sweep)
            take(-1, checks.sweepEnded(1));
        // Must be an ASSERT: the loop below indexes both lists by the same number and would run
        // past the shorter one.
        ASSERT_EQ(seen.size(), c.decided.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].point, c.decided[i].point);
            EXPECT_EQ(seen[i].kind, c.decided[i].kind);
            EXPECT_DOUBLE_EQ(seen[i].at, c.decided[i].at);
        }
    }
}

// Each pixel is judged on its own points, and a warning is given once per pixel and kind.
TEST(ReadingChecks, PixelsAreJudgedApartAndEachWarningOnce) {
    // One checker takes both pixels in turn, so anything it kept in common between them would show
    // up as a wrong warning.
    ReadingChecks checks(Run::Sweep, 1);
    const auto point = [](double volts, double current, double illuminance, double white) {
        return PointRecord{{"voltage", volts},
                           {"Current", current},
                           {"Illuminance", illuminance},
                           {"Luminance", illuminance},
                           {"White Count", white}};
    };
    int warnings = 0;
    for (int i = 0; i < 6; ++i) {
        const double volts = 5.0 + 0.1 * i;
        // Pixel 1 pinned throughout (and a second stretch later), pixel 2 alternating with pixel 1.
        warnings += checks.point(1, point(volts, kLit, kTop, 40000 + i), true).has_value();
        // Pixel 2 reads kTop at i = 1, 3 and 5 and 0.0 between. Each of those tops directly
        // follows one of pixel 1's, so a run of tops counted across pixels would wrongly warn
        // here.
        warnings += checks.point(2, point(volts, 1e-9, i % 2 ? kTop : 0.0, 0), true).has_value();
    }
    EXPECT_EQ(warnings, 1); // pixel 1 saturated; pixel 2 never at the top twice running
    // Pixel 1 drew 0.03 A throughout, so the end of its sweep adds nothing to the saturation
    // warning already given.
    EXPECT_EQ(checks.sweepEnded(1), std::nullopt);
    // Six points at 1e-9 A: the verdict waits for the end of the sweep, and asking a second time
    // gives nothing.
    const std::optional<ReadingWarning> none = checks.sweepEnded(2);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->pixel, 2);
    EXPECT_EQ(checks.sweepEnded(2), std::nullopt);
    EXPECT_EQ(checks.sweepEnded(3), std::nullopt); // never measured
}

} // namespace
