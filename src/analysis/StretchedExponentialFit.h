#pragma once

#include <optional>

#include <QVector>

// The stretched exponential L = L0 · exp(−((t − t0)/τ)^β) through a lifetime test's luminance,
// found as the least-squares straight line y = β·u − β·ln τ of y = ln(−ln(L/L0)) against
// u = ln(t − t0), over the rows with t > t0 and 0 < L < L0. τ is in hours (t − t0 taken in hours).
struct StretchedExponentialFit {
    double tau_h = 0.0;
    double beta = 0.0;
    double r2 = 0.0; // of the straight line

    // Fewer than 3 rows to fit, no spread of times among them, or β ≤ 0: no fit.
    static constexpr int kMinimumRows = 3;
    static std::optional<StretchedExponentialFit> of(const QVector<double>& seconds,
                                                     const QVector<double>& luminance);

    // Hours after t0 at which the fitted luminance falls to the fraction of L0 (0 < fraction < 1).
    double hoursTo(double fraction) const;
};
