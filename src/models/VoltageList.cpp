#include "VoltageList.h"

#include <cmath>

#include "common/Errors.h"
#include "models/ModelMessages.h"

namespace {
// Far beyond any sweep the panels allow (21 V in 1 mV steps is 21001 values); a hand-edited
// profile with a tiny increment must not exhaust memory.
constexpr double MaxValues = 1e6;
// Relative distance from a whole number below which a quotient counts as that number: far above
// the rounding of a few double operations, far below any step a user can enter.
constexpr double WholeTolerance = 1e-9;

// How many values: m + 1 for a span of (nearly) exactly m increments, else one past the end.
double valueCount(double start, double end, double increment) {
    const double steps = (end - start) / increment;
    const double whole = std::round(steps);
    if (whole >= 1 && std::abs(steps - whole) <= WholeTolerance * whole)
        return whole + 1;
    return std::ceil((end + increment - start) / increment);
}
} // namespace

QVector<double> voltageList(double start, double end, double increment) {
    const double count = valueCount(start, end, increment);
    if (!std::isfinite(count) || count > MaxValues)
        throw SettingsError(ModelMessages::tooManySweepPoints());
    QVector<double> values;
    if (count <= 0)
        return values;
    const int n = int(count);
    values.reserve(n);
    const double step = (start + increment) - start;
    for (int k = 0; k < n; ++k) {
        double volts = k == 0 ? start : k == 1 ? start + increment : start + k * step;
        if (std::abs(volts) > kVoltageLimit) {
            if (std::abs(volts) - kVoltageLimit > WholeTolerance * kVoltageLimit)
                break;
            volts = std::copysign(kVoltageLimit, volts);
        }
        values.append(volts);
    }
    return values;
}
