#include "StretchedExponentialFit.h"

#include <cmath>
#include <cstddef>

std::optional<StretchedExponentialFit> StretchedExponentialFit::of(const QVector<double>& seconds,
                                                                   const QVector<double>& luminance) {
    if (seconds.isEmpty())
        return std::nullopt;
    const double t0 = seconds.front();
    const double l0 = luminance.front();
    // Means and sums of products about them, updated row by row (Welford): as precise as two
    // passes over stored values, without storing a million of them.
    std::size_t n = 0;
    double meanU = 0.0;
    double meanY = 0.0;
    double suu = 0.0;
    double suy = 0.0;
    double syy = 0.0;
    for (int i = 0; i < seconds.size(); ++i) {
        const double t = seconds[i];
        const double l = luminance[i];
        if (!(t > t0) || !(l > 0.0 && l < l0) || !std::isfinite(t))
            continue;
        const double u = std::log((t - t0) / 3600.0);
        // −ln(L/L0) as −log1p((L − L0)/L0): exact where L is close to L0, early in a test.
        const double y = std::log(-std::log1p((l - l0) / l0));
        ++n;
        const double du = u - meanU;
        const double dy = y - meanY;
        meanU += du / double(n);
        meanY += dy / double(n);
        suu += du * (u - meanU);
        suy += du * (y - meanY);
        syy += dy * (y - meanY);
    }
    if (n < std::size_t(kMinimumRows))
        return std::nullopt;
    if (!(suu > 0.0))
        return std::nullopt;
    const double beta = suy / suu;
    if (!(beta > 0.0) || !std::isfinite(beta))
        return std::nullopt;
    const double intercept = meanY - beta * meanU;
    StretchedExponentialFit fit;
    fit.beta = beta;
    fit.tau_h = std::exp(-intercept / beta);
    // syy > 0 here: β > 0 needs suy ≠ 0.
    fit.r2 = suy * suy / (suu * syy);
    if (!std::isfinite(fit.tau_h))
        return std::nullopt;
    return fit;
}

double StretchedExponentialFit::hoursTo(double fraction) const {
    return tau_h * std::pow(-std::log(fraction), 1.0 / beta);
}
