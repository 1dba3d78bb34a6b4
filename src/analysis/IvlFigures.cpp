/*
 * Works out an IVL sweep's figures from a copy of its finite rows. The sweep is split into forward
 * and return rows, the turn-on row is looked for among the forward ones, and the efficiency
 * figures start from that row. Maximum luminance and hysteresis need no turn-on row and are set
 * even for a pixel that never lights. Row indices here count within the filtered rows, not within
 * the file.
 */
#include "IvlFigures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Voltages of a forward and a return row closer than this are taken as the same setting.
constexpr double kSameVoltage = 1e-9;

// 1, 0 or -1, so that the product of two signs is negative only for a strict reversal.
int signOf(double step) {
    return (step > 0.0) - (step < 0.0);
}

std::optional<double> finite(double value) {
    if (std::isfinite(value))
        return value;
    return std::nullopt;
}

// The rows that take part in the figures: finite voltage, current and luminance.
struct Rows {
    QVector<double> v, i, l, ce, pe;

    explicit Rows(const DataFile& file) {
        const int count = file.rows();
        for (int r = 0; r < count; ++r) {
            if (!std::isfinite(file.voltage()[r]) || !std::isfinite(file.current()[r]) ||
                !std::isfinite(file.luminance()[r]))
                continue;
            v << file.voltage()[r];
            i << file.current()[r];
            l << file.luminance()[r];
            // Taken unchecked so that the five vectors keep the same index per row; the efficiency
            // functions skip values that are not finite themselves.
            ce << file.currentEfficiency()[r];
            pe << file.powerEfficiency()[r];
        }
    }
    int size() const { return static_cast<int>(v.size()); }
};

// The turn-on row among the forward rows, or -1.
int turnOnRow(const Rows& rows, int forward, double lt) {
    for (int k = 0; k < forward; ++k) {
        if (!(rows.v[k] > 0.0) || !(rows.l[k] >= lt))
            continue;
        bool holds = true;
        // Bounded by the forward sweep, so return rows never confirm a turn-on. With Lt 1 and
        // luminances 0, 1.2, 0.4, 1.1, 2, 5 at positive voltages, row 1 fails on the 0.4 and row 3
        // is returned.
        for (int next = k + 1; next < std::min(k + 3, forward); ++next)
            holds = holds && rows.l[next] >= lt;
        if (holds)
            return k;
    }
    return -1;
}

std::optional<double> turnOnVoltage(const Rows& rows, int k, double lt) {
    if (k < 0)
        return std::nullopt;
    // Here L[k-1] < Lt ≤ L[k], so the divisor is above zero. With Lt 1, 0.5 cd/m² at 2.0 V and 1.5
    // cd/m² at 2.2 V give 2.0 + 0.5 · 0.2 / 1.0 = 2.1 V.
    if (k > 0 && rows.v[k - 1] > 0.0 && rows.l[k - 1] < lt) {
        const double l0 = rows.l[k - 1];
        return finite(rows.v[k - 1] + (lt - l0) * (rows.v[k] - rows.v[k - 1]) / (rows.l[k] - l0));
    }
    // Reached when the turn-on row is the first row or follows one with V ≤ 0: an earlier bright
    // row with V > 0 would have been the turn-on row itself.
    return rows.v[k];
}

// The efficiency where the rows [from, forward) first reach the level, over the rows whose
// efficiency is finite.
std::optional<double> atLuminance(const Rows& rows, const QVector<double>& y, int from, int forward,
                                  double level) {
    int before = -1;
    for (int k = from; k < forward; ++k) {
        if (!std::isfinite(y[k]))
            continue;
        // Remembers the latest row below the level that has a finite efficiency, so interpolation
        // can span rows whose efficiency is missing.
        if (rows.l[k] < level) {
            before = k;
            continue;
        }
        if (before < 0)
            return y[k];
        // For the level 100, an efficiency of 10 at 80 cd/m² and 12 at 120 cd/m² give 10 + 20 · 2
        // / 40 = 11.
        const double l0 = rows.l[before];
        return finite(y[before] + (level - l0) * (y[k] - y[before]) / (rows.l[k] - l0));
    }
    return std::nullopt;
}

std::optional<IvlFigures::Peak> efficiencyPeak(const Rows& rows, const QVector<double>& y, int from,
                                               int forward, double lt) {
    int best = -1;
    // The luminance is tested again on each row because it can fall below Lt after turn-on. The
    // strict comparison keeps the first row among equal peaks.
    for (int k = from; k < forward; ++k)
        if (rows.v[k] > 0.0 && rows.i[k] > 0.0 && rows.l[k] >= lt && std::isfinite(y[k]) &&
            (best < 0 || y[k] > y[best]))
            best = k;
    if (best < 0)
        return std::nullopt;
    return IvlFigures::Peak{y[best], rows.v[best], rows.l[best]};
}

std::optional<IvlFigures::Peak> luminancePeak(const Rows& rows) {
    if (rows.size() == 0)
        return std::nullopt;
    // max_element gives the first of equal maxima, and the return sweep counts too.
    const auto best = std::max_element(rows.l.begin(), rows.l.end()) - rows.l.begin();
    return IvlFigures::Peak{rows.l[best], rows.v[best], rows.l[best]};
}

std::optional<double> hysteresisOf(const QVector<double>& voltage, const QVector<double>& current,
                                   int forward) {
    const int rows = static_cast<int>(voltage.size());
    // Return rows sorted by voltage, so that each forward row finds its partners by bisection.
    std::vector<int> order(std::size_t(rows - forward));
    std::iota(order.begin(), order.end(), forward);
    // The ordering relies on finite voltages, which the row filter ensures; a NaN would break the
    // sort and the bisection.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return voltage[a] < voltage[b]; });

    std::optional<double> largest;
    for (int f = 0; f < forward; ++f) {
        const double vf = voltage[f];
        const double iF = current[f];
        // Starts at the lowest voltage still within the tolerance; the loop then compares every
        // return row up to the upper end, so a setting measured more than once is compared each
        // time.
        auto r = std::lower_bound(order.begin(), order.end(), vf - kSameVoltage,
                                  [&](int row, double v) { return voltage[row] < v; });
        for (; r != order.end() && voltage[*r] <= vf + kSameVoltage; ++r) {
            const double iR = current[*r];
            const double scale = std::max(std::fabs(iF), std::fabs(iR));
            // Two zero currents would give 0/0, and a NaN stored first would never be replaced,
            // since comparisons with it are false.
            if (scale == 0.0)
                continue;
            // Relative to the larger magnitude: 2 mA against 1.5 mA gives 0.5 / 2 = 0.25.
            const double difference = std::fabs(iF - iR) / scale;
            if (!largest || difference > *largest)
                largest = difference;
        }
    }
    return largest;
}

} // namespace

// Row i is the turning point and belongs to the forward sweep, hence i + 1: voltages 0, 1, 2, 1, 0
// turn at i = 2 and give 3 forward rows.
int IvlFigures::forwardRows(const QVector<double>& voltage) {
    const int rows = static_cast<int>(voltage.size());
    for (int i = 1; i + 1 < rows; ++i)
        if (signOf(voltage[i] - voltage[i - 1]) * signOf(voltage[i + 1] - voltage[i]) < 0)
            return i + 1;
    return rows;
}

IvlFigures IvlFigures::of(const DataFile& file, double turnOnLuminance) {
    IvlFigures figures;
    figures.turn_on_luminance = turnOnLuminance;
    const Rows rows(file);
    const int forward = forwardRows(rows.v);
    const double lt = turnOnLuminance;

    const int turnOn = turnOnRow(rows, forward, lt);
    figures.turn_on_v = turnOnVoltage(rows, turnOn, lt);
    figures.max_luminance = luminancePeak(rows);
    figures.hysteresis = hysteresisOf(rows.v, rows.i, forward);
    if (turnOn < 0)
        return figures;
    figures.max_ce = efficiencyPeak(rows, rows.ce, turnOn, forward, lt);
    figures.max_pe = efficiencyPeak(rows, rows.pe, turnOn, forward, lt);
    for (std::size_t i = 0; i < kLuminances.size(); ++i) {
        figures.ce_at[i] = atLuminance(rows, rows.ce, turnOn, forward, kLuminances[i]);
        figures.pe_at[i] = atLuminance(rows, rows.pe, turnOn, forward, kLuminances[i]);
    }
    return figures;
}
