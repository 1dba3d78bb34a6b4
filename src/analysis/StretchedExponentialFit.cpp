#include "StretchedExponentialFit.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr int kMaximumIterations = 200;
// A step in ln τ and ln β below this ends the search: both are then known to about 1e-12.
constexpr double kSmallestStep = 1e-12;
// Past this damping no step lowers the sum of squares any more: the search stands at its least.
constexpr double kLargestDamping = 1e16;
// exp(−z) is 0 in doubles beyond this.
constexpr double kNoLightLeft = 745.0;

// The rows fitted, in hours after t0: ln(t − t0) and L.
struct FitRows {
    std::vector<double> lnx;
    std::vector<double> l;
    double l0 = 0.0;
};

struct Parameters {
    double a = 0.0; // ln τ
    double b = 0.0; // ln β
};

// Σr², JᵀJ and Jᵀr at the parameters, J the Jacobian of f over (ln τ, ln β): f·β·z and
// −f·β·z·ln(x/τ). Working in the logarithms keeps τ and β above 0 without bounds.
struct Normal {
    double ss = 0.0;
    double aa = 0.0, ab = 0.0, bb = 0.0;
    double ga = 0.0, gb = 0.0;
};

Normal normalAt(const FitRows& rows, Parameters p, bool withJacobian) {
    Normal n;
    const double beta = std::exp(p.b);
    for (std::size_t i = 0; i < rows.l.size(); ++i) {
        const double u = rows.lnx[i] - p.a;
        const double z = std::exp(beta * u);
        const double f = z < kNoLightLeft ? rows.l0 * std::exp(-z) : 0.0;
        const double r = rows.l[i] - f;
        n.ss += r * r;
        if (!withJacobian || f == 0.0)
            continue;
        const double ja = f * beta * z;
        const double jb = -ja * u;
        n.aa += ja * ja;
        n.ab += ja * jb;
        n.bb += jb * jb;
        n.ga += ja * r;
        n.gb += jb * r;
    }
    return n;
}

// The start: the straight line of ln(−ln(L/L0)) against ln(t − t0) over the rows below L0, with
// means and sums of products about them updated row by row (Welford).
std::optional<Parameters> straightLine(const FitRows& rows) {
    std::size_t n = 0;
    double meanU = 0.0, meanY = 0.0, suu = 0.0, suy = 0.0;
    for (std::size_t i = 0; i < rows.l.size(); ++i) {
        const double l = rows.l[i];
        if (!(l < rows.l0))
            continue;
        const double u = rows.lnx[i];
        // −ln(L/L0) as −log1p((L − L0)/L0): exact where L is close to L0, early in a test.
        const double y = std::log(-std::log1p((l - rows.l0) / rows.l0));
        ++n;
        const double du = u - meanU;
        const double dy = y - meanY;
        meanU += du / double(n);
        meanY += dy / double(n);
        suu += du * (u - meanU);
        suy += du * (y - meanY);
    }
    if (n < 2 || !(suu > 0.0))
        return std::nullopt;
    const double beta = suy / suu;
    if (!(beta > 0.0) || !std::isfinite(beta))
        return std::nullopt;
    const double a = (beta * meanU - meanY) / beta;
    if (!std::isfinite(a))
        return std::nullopt;
    return Parameters{a, std::log(beta)};
}

// Levenberg-Marquardt from the start; empty when it does not settle.
std::optional<Parameters> leastSquares(const FitRows& rows, Parameters p) {
    double damping = 1e-3;
    Normal at = normalAt(rows, p, true);
    for (int iteration = 0; iteration < kMaximumIterations; ++iteration) {
        if (at.ss == 0.0)
            return p;
        bool stepped = false;
        while (!stepped) {
            const double aa = at.aa * (1.0 + damping);
            const double bb = at.bb * (1.0 + damping);
            const double det = aa * bb - at.ab * at.ab;
            if (!(det > 0.0) || !std::isfinite(det)) {
                damping *= 10.0;
                if (damping > kLargestDamping)
                    return p;
                continue;
            }
            const double da = (bb * at.ga - at.ab * at.gb) / det;
            const double db = (aa * at.gb - at.ab * at.ga) / det;
            const Parameters trial{p.a + da, p.b + db};
            const Normal next = normalAt(rows, trial, false);
            if (std::isfinite(next.ss) && next.ss <= at.ss) {
                const bool settled = std::fabs(da) < kSmallestStep && std::fabs(db) < kSmallestStep;
                p = trial;
                if (settled || next.ss == at.ss)
                    return p;
                at = normalAt(rows, p, true);
                damping = std::max(damping / 10.0, 1e-12);
                stepped = true;
            } else {
                damping *= 10.0;
                if (damping > kLargestDamping)
                    return p;
            }
        }
        if (!std::isfinite(p.a) || !std::isfinite(p.b) || std::exp(p.a) > 1e300)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<StretchedExponentialFit>
StretchedExponentialFit::of(const QVector<double>& seconds, const QVector<double>& luminance, double l0) {
    if (seconds.isEmpty() || !(l0 > 0.0) || !std::isfinite(l0))
        return std::nullopt;
    const double t0 = seconds.front();
    FitRows rows;
    rows.l0 = l0;
    for (int i = 0; i < seconds.size(); ++i) {
        const double t = seconds[i];
        const double l = luminance[i];
        if (!(t > t0) || !(l > 0.0))
            continue;
        rows.lnx.push_back(std::log((t - t0) / kSecondsPerHour));
        rows.l.push_back(l);
    }
    const int n = static_cast<int>(rows.l.size());
    if (n < kMinimumRows)
        return std::nullopt;
    const double duration = (seconds.back() - t0) / kSecondsPerHour;
    const Parameters start =
        straightLine(rows).value_or(Parameters{std::log(duration > 0.0 ? 2.0 * duration : 1.0), 0.0});
    const std::optional<Parameters> solution = leastSquares(rows, start);
    if (!solution)
        return std::nullopt;

    StretchedExponentialFit fit;
    fit.tau_h = std::exp(solution->a);
    fit.beta = std::exp(solution->b);
    if (!std::isfinite(fit.tau_h) || !(fit.tau_h > 0.0) || !std::isfinite(fit.beta) || !(fit.beta > 0.0))
        return std::nullopt;
    fit.rows = n;
    const double lastX = (seconds.back() - t0) / kSecondsPerHour;
    fit.decay = lastX > 0.0 ? -std::expm1(-std::pow(lastX / fit.tau_h, fit.beta)) : 0.0;

    const Normal at = normalAt(rows, *solution, true);
    double mean = 0.0;
    for (double l : rows.l)
        mean += l;
    mean /= n;
    double ssTot = 0.0;
    for (double l : rows.l)
        ssTot += (l - mean) * (l - mean);
    if (ssTot > 0.0)
        fit.r2 = 1.0 - at.ss / ssTot;
    // JᵀJ over (τ, β) from that over (ln τ, ln β): ∂/∂τ = (∂/∂ln τ)/τ, ∂/∂β = (∂/∂ln β)/β.
    const double tt = at.aa / (fit.tau_h * fit.tau_h);
    const double tb = at.ab / (fit.tau_h * fit.beta);
    const double bb = at.bb / (fit.beta * fit.beta);
    const double det = tt * bb - tb * tb;
    if (n > 2 && det > 0.0 && std::isfinite(det)) {
        const double s2 = at.ss / (n - 2);
        fit.covariance = std::array<double, 3>{s2 * bb / det, -s2 * tb / det, s2 * tt / det};
    }
    return fit;
}

double StretchedExponentialFit::hoursTo(double fraction) const {
    return tau_h * std::pow(-std::log(fraction), 1.0 / beta);
}

std::optional<double> StretchedExponentialFit::hoursSigma(double fraction) const {
    if (!covariance)
        return std::nullopt;
    const double hours = hoursTo(fraction);
    // ∂hours/∂τ = hours/τ, ∂hours/∂β = −hours·ln(−ln q)/β².
    const double gt = hours / tau_h;
    const double gb = -hours * std::log(-std::log(fraction)) / (beta * beta);
    const auto& c = *covariance;
    const double variance = gt * gt * c[0] + 2.0 * gt * gb * c[1] + gb * gb * c[2];
    if (!(variance >= 0.0) || !std::isfinite(variance))
        return std::nullopt;
    return std::sqrt(variance);
}
