#pragma once

#include <optional>
#include <utility>
#include <vector>

// When a lifetime test's luminance has reached a level q·L0, row by row as the rows come: L0 is the
// mean luminance of the first `l0_rows` rows, and the level is reached at the first row after the
// first whose luminance is at or below it and stays there on the next two rows, so a single low
// reading that the next ones contradict is not a crossing. Its time is linear in time between that
// row and the one before when the one before lies above the level, else the row's own time. Rows
// whose time or luminance is not a finite number take no part. A pixel that gave no light at the
// start (L0 not above 0) never reaches a level.
//
// The live stop rule of a lifetime test feeds it each new row; a whole file read back is fed the
// same way, and pendingSeconds() then gives the crossing that the last rows begin but have too
// few rows after them to confirm.
class LevelCrossing {
public:
    // Rows at or below the level, the crossing row included, that make a crossing.
    static constexpr int kHeldRows = 3;

    // fraction: q, such as 0.9 for LT90.
    explicit LevelCrossing(double fraction, int l0_rows = 1);

    // Takes the next row; true once the level is reached (from this row on).
    bool add(double seconds, double luminance);

    bool reached() const { return crossing_.has_value(); }
    // The time (s) the level was reached at, in the rows' clock.
    std::optional<double> crossingSeconds() const { return crossing_; }
    // The rows' time 0 and L0, once known.
    std::optional<double> t0() const { return t0_; }
    std::optional<double> l0() const { return l0_; }
    // Unconfirmed: the crossing that the rows at or below the level at the end would make if no
    // further row came.
    std::optional<double> pendingSeconds() const;

private:
    void judge(double seconds, double luminance);

    double fraction_;
    int l0_rows_;
    int rows_ = 0; // finite rows taken
    double l0_sum_ = 0.0;
    std::optional<double> t0_;
    std::optional<double> l0_;
    // The rows that L0 is made of, judged once it is known: (time, luminance).
    std::vector<std::pair<double, double>> early_;
    // The run of rows at or below the level under way, and the time its first row gives.
    int held_ = 0;
    double run_start_ = 0.0;
    std::optional<std::pair<double, double>> previous_;
    std::optional<double> crossing_;
};
