#include "VoltageList.h"

#include <cmath>

#include "common/Errors.h"

namespace {
// Far beyond any sweep the panels allow (21 V in 1 mV steps is 21001 values); a hand-edited
// profile with a tiny increment must not exhaust memory.
constexpr double MaxValues = 1e6;
} // namespace

QVector<double> voltageList(double start, double end, double increment) {
    const double stop = end + increment;
    const double count = std::ceil((stop - start) / increment);
    if (!std::isfinite(count) || count > MaxValues)
        throw SettingsError(QStringLiteral("The voltage sweep has too many points."));
    QVector<double> values;
    if (count <= 0)
        return values;
    const int n = int(count);
    values.reserve(n);
    values.append(start);
    if (n > 1)
        values.append(start + increment);
    const double step = (start + increment) - start;
    for (int k = 2; k < n; ++k)
        values.append(start + k * step);
    return values;
}
