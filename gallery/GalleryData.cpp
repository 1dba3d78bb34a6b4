/*
 * Computes gallery data from closed formulas with no random part, so the same arguments give the
 * same pictures. sweep() and lifetimeCycle() both build their points with point(), which derives
 * the remaining columns from voltage, current and luminance; a sweep collects them into one list
 * per column, a cycle keeps one point per pixel.
 */
#include "GalleryData.h"

#include <cmath>

namespace GalleryData {

namespace {

PointRecord point(double voltage, double current, double luminance) {
    PointRecord p;
    p.insert(QStringLiteral("voltage"), voltage);
    p.insert(QStringLiteral("Current"), current);
    p.insert(QStringLiteral("Illuminance"), luminance * 0.12);
    p.insert(QStringLiteral("Luminance"), luminance);
    p.insert(QStringLiteral("White Count"), std::round(luminance * 40.0));
    // Both efficiencies are 0 where the divisor would be 0, as at the start of a sweep.
    p.insert(QStringLiteral("Current Efficiency"), current > 0 ? luminance * 4e-6 / current : 0.0);
    p.insert(QStringLiteral("Power Efficiency"),
             current > 0 && voltage > 0 ? M_PI * luminance * 4e-6 / (current * voltage) : 0.0);
    return p;
}

void appendPoint(PixelRecord& record, const PointRecord& p) {
    for (const auto& [key, value] : p)
        record[key].append(value);
}

double diodeCurrent(double v, double strength, double shift) {
    // Turn-on near 2.5 V, milliamps at 5 V.
    return strength * 2e-7 * (std::exp(std::max(0.0, v - 2.2 - shift) * 2.2) - 1.0);
}

// Light output with efficiency roll-off at high current.
double luminanceOf(double current, double efficiency) {
    // The product peaks at a current of 1.5e-3 and falls beyond it.
    return efficiency * current * std::exp(-current / 1.5e-3);
}

} // namespace

PixelRecord sweep(double end_voltage, double step, bool hysteresis, double strength) {
    PixelRecord record;
    // Rounded, because a quotient just below a whole number would otherwise lose the last step.
    // 6.0 V in steps of 0.1 gives 60 steps and 61 points.
    const int steps = static_cast<int>(std::round(end_voltage / step));
    for (int i = 0; i <= steps; ++i) {
        const double v = i * step;
        const double current = diodeCurrent(v, strength, 0.0);
        appendPoint(record, point(v, current, luminanceOf(current, 9.0e4)));
    }
    if (hysteresis) {
        // Starts one step below the top, so the end voltage is not recorded twice: 60 steps add 60
        // points.
        for (int i = steps - 1; i >= 0; --i) {
            const double v = i * step;
            const double current = diodeCurrent(v, strength, 0.25) * 0.85;
            appendPoint(record, point(v, current, luminanceOf(current, 8.0e4)));
        }
    }
    return record;
}

CycleRecord lifetimeCycle(const QList<int>& pixels, double time_s) {
    CycleRecord cycle;
    const double hours = time_s / 3600.0;
    for (int pixel : pixels) {
        // Decay time in hours, longer for higher pixel numbers: pixel 3 starts at a luminance of
        // 860 and falls to 1/e of it after 105 hours.
        const double tau = 60.0 + 15.0 * pixel;
        const double luminance = (800.0 + 20.0 * pixel) * std::exp(-hours / tau);
        const double current = 2.0e-3 * (1.0 + 0.02 * pixel) * (1.0 + 0.05 * (1.0 - std::exp(-hours / 10.0)));
        PointRecord p = point(5.0, current, luminance);
        PointRecord timed;
        timed.insert(QStringLiteral("time"), time_s);
        for (const auto& [key, value] : p)
            timed.insert(key, value);
        cycle.insert(pixel, timed);
    }
    return cycle;
}

} // namespace GalleryData
