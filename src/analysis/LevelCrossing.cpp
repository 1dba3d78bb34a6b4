/*
 * Finds a level crossing in a stream of rows while keeping only the previous row and the current
 * run. Rows that make up L0 are buffered, then judged in order as if they had just come.
 */
#include "analysis/LevelCrossing.h"

#include <algorithm>
#include <cmath>

// At least one row, since judge() reads L0, which is set only when row number l0_rows_ arrives.
LevelCrossing::LevelCrossing(double fraction, int l0_rows)
    : fraction_(fraction), l0_rows_(std::max(1, l0_rows)) {}

bool LevelCrossing::add(double seconds, double luminance) {
    if (!std::isfinite(seconds) || !std::isfinite(luminance))
        return reached();
    if (++rows_ == 1)
        t0_ = seconds;
    if (rows_ > l0_rows_) {
        judge(seconds, luminance);
        return reached();
    }
    l0_sum_ += luminance;
    early_.emplace_back(seconds, luminance);
    if (rows_ == l0_rows_) {
        l0_ = l0_sum_ / l0_rows_;
        for (const auto& [t, l] : early_)
            judge(t, l);
        early_.clear();
    }
    return reached();
}

void LevelCrossing::judge(double seconds, double luminance) {
    const std::optional<std::pair<double, double>> before = previous_;
    previous_ = std::make_pair(seconds, luminance);
    // The first row is L0's own and never a crossing.
    if (crossing_ || !before || !(*l0_ > 0.0))
        return;
    const double level = fraction_ * *l0_;
    if (!(luminance <= level)) {
        held_ = 0;
        return;
    }
    // The time is fixed at the run's start and confirmed later. With level 90, 95 at 10 s and 89
    // at 20 s give 10 + 5 · 10 / 6 ≈ 18.3 s.
    if (held_++ == 0) {
        run_start_ = seconds;
        const auto [t, l] = *before;
        if (l > level) {
            const double between = t + (level - l) * (seconds - t) / (luminance - l);
            if (std::isfinite(between))
                run_start_ = between;
        }
    }
    if (held_ >= kHeldRows)
        crossing_ = run_start_;
}

std::optional<double> LevelCrossing::pendingSeconds() const {
    if (crossing_ || held_ == 0)
        return std::nullopt;
    return run_start_;
}
