#pragma once

#include <QColor>
#include <QList>

#include "common/Records.h"

namespace PlotTestData {

// A pixel record whose quantity q at point i is (q index + 1) * scale * voltage, so each
// quantity's curve is recognisable from its values.
inline PixelRecord record(const QVector<double>& voltages, double scale = 1.0) {
    PixelRecord r;
    r.insert(QStringLiteral("voltage"), voltages);
    const QStringList names = Quantities::names();
    for (int q = 0; q < names.size(); ++q) {
        QVector<double> values;
        for (double v : voltages)
            values.append((q + 1) * scale * v);
        r.insert(names.at(q), values);
    }
    return r;
}

inline PointRecord lifetimePoint(double time_s, double current, double luminance) {
    PointRecord p;
    p.insert(QStringLiteral("time"), time_s);
    p.insert(QStringLiteral("voltage"), 5.0);
    p.insert(QStringLiteral("Current"), current);
    p.insert(QStringLiteral("Illuminance"), luminance / 10);
    p.insert(QStringLiteral("Luminance"), luminance);
    p.insert(QStringLiteral("White Count"), 100.0);
    p.insert(QStringLiteral("Current Efficiency"), 7.0);
    p.insert(QStringLiteral("Power Efficiency"), 3.0);
    return p;
}

} // namespace PlotTestData
