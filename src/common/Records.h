#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include "OrderedMap.h"

// Measurement records: the one data shape the measurement engine hands to the rest of the program.
//
// PointRecord: quantity -> value, keys "voltage", "Current", "Illuminance", "Luminance",
//              "White Count", "Current Efficiency", "Power Efficiency" in that order; a lifetime
//              point record puts "time" (s) in front.
// PixelRecord: the same keys -> the list of that quantity's values over one pixel's points.
// CycleRecord: pixel number -> lifetime point record, in measurement order.
// ResultsByPixel: pixel number -> pixel record, the return value of a characterisation run.
using PointRecord = OrderedMap<QString, double>;
using PixelRecord = OrderedMap<QString, QVector<double>>;
using CycleRecord = OrderedMap<int, PointRecord>;
using ResultsByPixel = OrderedMap<int, PixelRecord>;

namespace Quantities {
// The six quantity names that plots offer, in their order.
inline QStringList names() {
    return {QStringLiteral("Current"),
            QStringLiteral("Luminance"),
            QStringLiteral("Illuminance"),
            QStringLiteral("White Count"),
            QStringLiteral("Current Efficiency"),
            QStringLiteral("Power Efficiency")};
}
// Record keys in record order (without "time").
inline QStringList recordKeys() {
    return {QStringLiteral("voltage"),         QStringLiteral("Current"),
            QStringLiteral("Illuminance"),     QStringLiteral("Luminance"),
            QStringLiteral("White Count"),     QStringLiteral("Current Efficiency"),
            QStringLiteral("Power Efficiency")};
}
} // namespace Quantities

Q_DECLARE_METATYPE(PointRecord)
Q_DECLARE_METATYPE(PixelRecord)
Q_DECLARE_METATYPE(CycleRecord)
Q_DECLARE_METATYPE(ResultsByPixel)
