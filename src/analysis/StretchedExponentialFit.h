#pragma once

#include <array>
#include <optional>

#include <QVector>

// The stretched exponential f(t) = L0 · exp(−((t − t0)/τ)^β) through a lifetime test's luminance,
// by nonlinear least squares on the luminance (Levenberg-Marquardt, τ > 0, β > 0) over the rows
// with t > t0 and L > 0. τ is in hours (t − t0 taken in hours). The start is the least-squares
// straight line y = β·u − β·ln τ of y = ln(−ln(L/L0)) against u = ln(t − t0) over the rows with
// 0 < L < L0, where that line has β > 0; else τ is twice the duration (1 h for none) and β = 1.
struct StretchedExponentialFit {
    double tau_h = 0.0;
    double beta = 0.0;
    // 1 − SSres/SStot over the fitted rows; empty when their luminances are all alike.
    std::optional<double> r2;
    int rows = 0;       // rows fitted
    double decay = 0.0; // 1 − f(t_last)/L0
    // s²·(JᵀJ)⁻¹ over (τ, β): s² = SSres/(n − 2), J the Jacobian of f at the solution. Empty
    // with fewer than three rows or a singular JᵀJ.
    std::optional<std::array<double, 3>> covariance; // (ττ, τβ, ββ)

    // Fewer than 3 rows to fit, or no convergence to a finite τ: no fit. The rows are taken as
    // they come; those that take no part (non-finite times or luminances) are left out before.
    static constexpr int kMinimumRows = 3;
    static std::optional<StretchedExponentialFit> of(const QVector<double>& seconds,
                                                     const QVector<double>& luminance, double l0);

    // Hours after t0 at which the fitted luminance falls to the fraction of L0 (0 < fraction < 1).
    double hoursTo(double fraction) const;
    // The standard deviation of hoursTo(fraction) from the covariance (σ² = gᵀCg), or empty.
    std::optional<double> hoursSigma(double fraction) const;
};
