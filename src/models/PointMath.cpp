/*
 * Turns the raw numbers of one measured point into a keyed record and gathers such records into
 * per-pixel lists. Cleaning and scaling the light reading are separate from building the record,
 * which takes illuminance and luminance as plain numbers and derives the efficiencies itself. No
 * state is kept between calls.
 */
#include "PointMath.h"

#include <cmath>
#include <numbers>

#include "RangeTables.h"

namespace PointMath {

double cleanIlluminance(double reading, int lux_range_index) {
    if (reading > MaxIlluminance || reading < 0)
        return 0.0;
    // The index test comes first, so the unchecked array access sees only 1 or 2. On index 1
    // exactly 0.1152 lx becomes 0 while 0.2304 passes; index 0 keeps a single step.
    if ((lux_range_index == 1 || lux_range_index == 2) &&
        reading == RangeTables::lux_res_list[std::size_t(lux_range_index)])
        return 0.0;
    return reading;
}

double luminance(double illuminance, double pixel_area) {
    return illuminance * 0.0001 / pixel_area;
}

PointRecord calculateEfficiency(PointRecord record, int led_i_range, double pixel_area) {
    const double current = record.at(QStringLiteral("Current"));
    const double voltage = record.at(QStringLiteral("voltage"));
    const double lum = record.at(QStringLiteral("Luminance"));
    double currentEfficiency = 0.0;
    double powerEfficiency = 0.0;
    // Only the magnitude is tested, so signs carry into the results. On range 4 the threshold is
    // 1e-7 A: 1e-4 A at 5 V with 1000 cd/m2 over 1e-6 m2 gives 10 cd/A and 2 pi, about 6.28 lm/W.
    if (std::abs(current) > RangeTables::efficiencyThreshold(led_i_range)) {
        currentEfficiency = lum / (current / pixel_area);
        powerEfficiency = lum * pixel_area * std::numbers::pi / (current * voltage);
    }
    record.insert(QStringLiteral("Current Efficiency"), currentEfficiency);
    record.insert(QStringLiteral("Power Efficiency"), powerEfficiency);
    return record;
}

PointRecord zeroRecord(double set_voltage, bool inverted) {
    PointRecord record;
    for (const QString& key : Quantities::recordKeys())
        record.insert(key, 0.0);
    record.insert(QStringLiteral("voltage"), inverted ? -set_voltage : set_voltage);
    return record;
}

PointRecord makeRecord(double voltage, double current, double illuminance, double lum, double white,
                       int led_i_range, double pixel_area) {
    PointRecord record{{QStringLiteral("voltage"), voltage},
                       {QStringLiteral("Current"), current},
                       {QStringLiteral("Illuminance"), illuminance},
                       {QStringLiteral("Luminance"), lum},
                       {QStringLiteral("White Count"), white}};
    return calculateEfficiency(std::move(record), led_i_range, pixel_area);
}

PixelRecord emptyPixelRecord() {
    PixelRecord pixel;
    for (const QString& key : Quantities::recordKeys())
        pixel.insert(key, {});
    return pixel;
}

void appendPoint(PixelRecord& pixel, const PointRecord& point) {
    // Lengthens the list of each key the point holds; index i means the same point in every list
    // only while all points bring the same keys.
    for (const auto& [key, value] : point)
        pixel[key].append(value);
}

} // namespace PointMath
