#pragma once

#include <map>
#include <optional>

#include "analysis/LevelCrossing.h"
#include "common/Records.h"
#include "models/LifetimeRules.h"

// Judges each pixel of a lifetime test after each of its points, by the test's rules:
// - shorted (multi-pixel tests with switch-out on): its point finds no reading in two consecutive
//   cycles, or its current is more than 10 times its first reading of the test (or than the
//   resolution, when the first was below it); it is switched out;
// - open (likewise): its current and luminance both below 1 % of its first reading in two
//   consecutive cycles; it draws nothing and disturbs nobody, so it is marked and stays measured;
// - at the stop level (any test with a stop level): its luminance has reached the level by the
//   analysis' rule (LevelCrossing); it is switched out.
// Knows nothing of the instrument: the run asks after each point and switches pixels itself.
class PixelRules {
public:
    static constexpr int kFailingCycles = 2;
    static constexpr double kShortFactor = 10.0;
    static constexpr double kOpenFraction = 0.01;

    // `resolution`: the smallest current (A) the test's points are read to (the range's i_accuracy).
    // A first reading below it is noise, not a reference: a pixel without current is not shorted
    // because its noise once came out ten times larger.
    PixelRules(const LifetimeRules& rules, bool multi_pixel, double resolution = 0.0);

    // A row already in the pixel's data file (a resumed test): the first readings and the stop
    // level's rows count on from it, as if it had just been measured. What the rows decide comes
    // back as judge() gives it (a test cut off before it could act on it).
    std::optional<PixelEvent> seed(int pixel, const PointRecord& row);
    // A pixel the test already marked open.
    void markOpen(int pixel);

    // The pixel's point of this cycle, "time" first; `reading` false when its one-shot found none.
    // `channel_silent`: no pixel of the cycle found a reading, which is the channel's failure (a
    // link or instrument fault) rather than a short of each pixel; such a point neither counts
    // towards a short nor breaks a count under way. The event the point decides, if any; an open
    // pixel is reported once.
    std::optional<PixelEvent> judge(int pixel, const PointRecord& point, bool reading,
                                    bool channel_silent = false);

    const LifetimeRules& rules() const { return rules_; }

private:
    struct Pixel {
        std::optional<double> first_current;
        std::optional<double> first_luminance;
        int no_reading = 0; // consecutive cycles without a reading
        int low = 0;        // consecutive cycles below the open fraction
        bool open = false;
        std::optional<LevelCrossing> level;
    };
    Pixel& pixelState(int pixel);
    // Takes the point into the pixel's state; the failure it shows, if any.
    std::optional<PixelEvent> failure(int pixel, Pixel& state, const PointRecord& point, bool reading,
                                      bool channel_silent);

    LifetimeRules rules_;
    bool judge_failures_;
    double resolution_;
    std::map<int, Pixel> pixels_;
};
