/*
 * Computes L0, duration and the LTx of a lifetime test from its finite rows. Each LTx is read from
 * the data where the luminance crosses its level and stays there; otherwise it is projected from
 * the fit, or withheld with a reason. With a reference, every LTx that has hours is then scaled to
 * the reference luminance, which is why the reading comes first.
 */
#include "LifetimeFigures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecondsPerHour = 3600.0;

// The first row k ≥ 1 at or below the level whose next two rows (or all that follow, when fewer)
// stay there; -1 when there is none.
int crossingRow(const QVector<double>& luminance, double level) {
    const int rows = static_cast<int>(luminance.size());
    // Starts at 1 so that the caller can read the row before the crossing.
    for (int k = 1; k < rows; ++k) {
        if (!(luminance[k] <= level))
            continue;
        bool stays = true;
        for (int next = k + 1; next < std::min(k + 3, rows); ++next)
            stays = stays && luminance[next] <= level;
        if (stays)
            return k;
    }
    return -1;
}

} // namespace

LifetimeFigures LifetimeFigures::of(const DataFile& file, const Options& options) {
    LifetimeFigures figures;
    figures.l0_rows = std::max(1, options.l0_rows);
    // The rows that take part.
    QVector<double> seconds;
    QVector<double> luminance;
    for (int r = 0; r < file.rows(); ++r)
        if (std::isfinite(file.time()[r]) && std::isfinite(file.luminance()[r])) {
            seconds << file.time()[r];
            luminance << file.luminance()[r];
        }
    figures.readFrom(seconds, luminance);
    if (options.reference) {
        // Defined for every LTx there is, so a file without any still has its (empty) set.
        Lifetimes scaled;
        // With L0 2000, a reference of 1000 and an acceleration of 1.5 the factor is 2^1.5 ≈ 2.83,
        // so 100 h become about 283 h.
        const double factor =
            figures.l0 ? std::pow(*figures.l0 / options.reference->luminance, options.reference->acceleration)
                       : 0.0;
        for (std::size_t i = 0; i < kPercents.size(); ++i) {
            // Withheld figures have no hours and are left out. Where hours exist, readFrom() has
            // set the duration too.
            if (!figures.lt[i] || !figures.lt[i]->hours || !std::isfinite(*figures.lt[i]->hours * factor))
                continue;
            const Lifetime& from = *figures.lt[i];
            Lifetime value;
            value.hours = *from.hours * factor;
            // Scaled hours count as extrapolated even when the original was read from the data.
            value.extrapolated = true;
            if (*figures.duration_h > 0.0)
                value.beyond_data = *value.hours / *figures.duration_h;
            if (from.low && from.high) {
                value.low = *from.low * factor;
                value.high = *from.high * factor;
            }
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
    // A file shorter than l0_rows takes its mean over the rows it has.
    const int n = std::min(l0_rows, rows);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += luminance[i];
    const double start = sum / n;
    const double t0 = seconds.front();
    l0 = start;
    t0_h = t0 / kSecondsPerHour;
    duration_h = (seconds.back() - t0) / kSecondsPerHour;
    // A pixel that gave no light at the start has no lifetime to speak of.
    if (!(start > 0.0) || !std::isfinite(start))
        return;

    fit = StretchedExponentialFit::of(seconds, luminance, start);
    for (std::size_t i = 0; i < kPercents.size(); ++i) {
        const double fraction = kPercents[i] / 100.0;
        const double level = fraction * start;
        const int k = crossingRow(luminance, level);
        if (k < 0) {
            lt[i] = projected(fraction);
            continue;
        }
        double t = seconds[k];
        const double before = luminance[k - 1];
        // The row before is at or below the level only when it is the first row, since
        // crossingRow() would have returned a later one itself. With level 900, 920 at 3600 s and
        // 880 at 7200 s give 5400 s, which is 1.5 h from a start at 0.
        if (before > level)
            t = seconds[k - 1] + (level - before) * (seconds[k] - seconds[k - 1]) / (luminance[k] - before);
        Lifetime read;
        read.hours = (t - t0) / kSecondsPerHour;
        read.coarse = std::fabs(before - luminance[k]) > kCoarseStep * start;
        lt[i] = read;
    }
}

// Called only when no crossing was found. The checks run in order, and the first that fails
// supplies the reason; a time that is not finite gives no figure at all.
std::optional<LifetimeFigures::Lifetime> LifetimeFigures::projected(double fraction) const {
    Lifetime value;
    value.extrapolated = true;
    if (!fit) {
        value.withheld = noFitReason();
        return value;
    }
    if (fit->decay < kLeastDecay) {
        value.withheld = littleDecayReason();
        return value;
    }
    const double hours = fit->hoursTo(fraction);
    if (!std::isfinite(hours))
        return std::nullopt;
    // The fit puts the crossing inside the measured time although the rows show none there.
    if (hours <= *duration_h) {
        value.withheld = contradictionReason();
        return value;
    }
    value.hours = hours;
    if (*duration_h > 0.0)
        value.beyond_data = hours / *duration_h;
    if (const std::optional<double> sigma = fit->hoursSigma(fraction)) {
        // Symmetric on a logarithmic scale, so the lower bound cannot fall below zero. For 400 h
        // with a sigma of 40 h the bounds are 400 · exp(∓0.1 · kInterval95).
        const double low = hours * std::exp(-kInterval95 * *sigma / hours);
        const double high = hours * std::exp(kInterval95 * *sigma / hours);
        if (std::isfinite(low) && std::isfinite(high)) {
            value.low = low;
            value.high = high;
        }
    }
    return value;
}
