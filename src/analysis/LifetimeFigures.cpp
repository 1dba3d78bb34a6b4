#include "LifetimeFigures.h"

#include <cmath>

namespace {

constexpr double kSecondsPerHour = 3600.0;

// Seconds at which the luminance first falls to the level or below, linear in time between that
// row and the one before it (a row at the level gives its own time); empty when it never does.
// The first row never counts: it is L0 itself, and a level at or above it has no row before.
std::optional<double> fallTime(const QVector<double>& seconds, const QVector<double>& luminance,
                               double level) {
    for (int k = 1; k < luminance.size(); ++k) {
        if (!(luminance[k] <= level))
            continue;
        if (luminance[k] == level)
            return seconds[k];
        const double l0 = luminance[k - 1];
        const double t = seconds[k - 1] + (level - l0) * (seconds[k] - seconds[k - 1]) / (luminance[k] - l0);
        if (std::isfinite(t))
            return t;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

LifetimeFigures LifetimeFigures::of(const DataFile& file, const std::optional<Reference>& reference) {
    LifetimeFigures figures;
    figures.readFrom(file.time(), file.luminance());
    if (reference) {
        // Defined for every LTx there is, so a file without any still has its (empty) set.
        Lifetimes scaled;
        for (std::size_t i = 0; i < kPercents.size(); ++i) {
            if (!figures.lt[i])
                continue;
            Lifetime value = *figures.lt[i];
            value.hours *= std::pow(*figures.l0 / reference->luminance, reference->acceleration);
            if (std::isfinite(value.hours))
                scaled[i] = value;
        }
        figures.lt_at_reference = scaled;
    }
    return figures;
}

void LifetimeFigures::readFrom(const QVector<double>& seconds, const QVector<double>& luminance) {
    rows = static_cast<int>(seconds.size());
    if (rows == 0)
        return;
    const double first = luminance.front();
    const double t0 = seconds.front();
    l0 = first;
    t0_h = t0 / kSecondsPerHour;
    duration_h = (seconds.back() - t0) / kSecondsPerHour;
    // A pixel that gave no light at the start has no lifetime to speak of.
    if (!(first > 0.0) || !std::isfinite(first))
        return;

    fit = StretchedExponentialFit::of(seconds, luminance);
    for (std::size_t i = 0; i < kPercents.size(); ++i) {
        const double fraction = kPercents[i] / 100.0;
        if (const std::optional<double> t = fallTime(seconds, luminance, fraction * first)) {
            lt[i] = Lifetime{(*t - t0) / kSecondsPerHour, false, std::nullopt};
        } else if (fit) {
            Lifetime projected{fit->hoursTo(fraction), true, std::nullopt};
            if (*duration_h > 0.0)
                projected.beyond_data = projected.hours / *duration_h;
            lt[i] = projected;
        }
    }
}
