#include "IvlFigures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Voltages of a forward and a return row closer than this are taken as the same setting.
constexpr double kSameVoltage = 1e-9;
constexpr double kTurnOnLuminance = 1.0;

int signOf(double step) {
    return (step > 0.0) - (step < 0.0);
}

std::optional<double> finite(double value) {
    if (std::isfinite(value))
        return value;
    return std::nullopt;
}

// The first row of [0, rows) whose luminance is at or above the level, or -1.
int firstReaching(const QVector<double>& luminance, int rows, double level) {
    for (int i = 0; i < rows; ++i)
        if (luminance[i] >= level)
            return i;
    return -1;
}

// y where the luminance first reaches the level on the forward sweep, linear in luminance between
// the row before and the row that reaches it; a row at the level, or a first row already past it,
// gives its own y.
std::optional<double> atLuminance(const QVector<double>& luminance, const QVector<double>& y, int rows,
                                  double level) {
    const int k = firstReaching(luminance, rows, level);
    if (k < 0)
        return std::nullopt;
    if (k == 0 || luminance[k] == level)
        return finite(y[k]);
    const double l0 = luminance[k - 1];
    const double l1 = luminance[k];
    return finite(y[k - 1] + (level - l0) * (y[k] - y[k - 1]) / (l1 - l0));
}

std::optional<IvlFigures::Peak> peakOf(const QVector<double>& column, const DataFile& file) {
    int best = -1;
    for (int i = 0; i < column.size(); ++i)
        if (std::isfinite(column[i]) && (best < 0 || column[i] > column[best]))
            best = i;
    if (best < 0)
        return std::nullopt;
    return IvlFigures::Peak{column[best], file.voltage()[best], file.luminance()[best]};
}

std::optional<double> hysteresisOf(const QVector<double>& voltage, const QVector<double>& current,
                                   int forward) {
    const int rows = static_cast<int>(voltage.size());
    // Return rows sorted by voltage, so that each forward row finds its partners by bisection.
    std::vector<int> order(std::size_t(rows - forward));
    std::iota(order.begin(), order.end(), forward);
    std::erase_if(order, [&](int r) { return !std::isfinite(voltage[r]) || !std::isfinite(current[r]); });
    std::sort(order.begin(), order.end(), [&](int a, int b) { return voltage[a] < voltage[b]; });

    std::optional<double> largest;
    for (int f = 0; f < forward; ++f) {
        const double vf = voltage[f];
        const double iF = current[f];
        if (!std::isfinite(vf) || !std::isfinite(iF))
            continue;
        auto r = std::lower_bound(order.begin(), order.end(), vf - kSameVoltage,
                                  [&](int row, double v) { return voltage[row] < v; });
        for (; r != order.end() && voltage[*r] <= vf + kSameVoltage; ++r) {
            const double iR = current[*r];
            const double scale = std::max(std::fabs(iF), std::fabs(iR));
            if (scale == 0.0)
                continue;
            const double difference = std::fabs(iF - iR) / scale;
            if (!largest || difference > *largest)
                largest = difference;
        }
    }
    return largest;
}

} // namespace

int IvlFigures::forwardRows(const QVector<double>& voltage) {
    const int rows = static_cast<int>(voltage.size());
    for (int i = 1; i + 1 < rows; ++i)
        if (signOf(voltage[i] - voltage[i - 1]) * signOf(voltage[i + 1] - voltage[i]) < 0)
            return i + 1;
    return rows;
}

IvlFigures IvlFigures::of(const DataFile& file) {
    IvlFigures figures;
    const QVector<double>& voltage = file.voltage();
    const QVector<double>& luminance = file.luminance();
    const int forward = forwardRows(voltage);

    figures.turn_on_v = atLuminance(luminance, voltage, forward, kTurnOnLuminance);
    figures.max_luminance = peakOf(luminance, file);
    figures.max_ce = peakOf(file.currentEfficiency(), file);
    figures.max_pe = peakOf(file.powerEfficiency(), file);
    for (std::size_t i = 0; i < kLuminances.size(); ++i) {
        figures.ce_at[i] = atLuminance(luminance, file.currentEfficiency(), forward, kLuminances[i]);
        figures.pe_at[i] = atLuminance(luminance, file.powerEfficiency(), forward, kLuminances[i]);
    }
    figures.hysteresis = hysteresisOf(voltage, file.current(), forward);
    return figures;
}
