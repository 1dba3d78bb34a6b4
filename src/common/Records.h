#pragma once

#include <QDateTime>
#include <QList>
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

// What the lifetime test's pixel rules decided about one pixel at one of its points: a pixel switched
// out (shorted, or at the stop level) or marked open. A run hands the events of a cycle on right
// after the cycle's record, as PixelEvents.
struct PixelEvent {
    int pixel = 0;
    QString reason;            // "shorted", "open", "reached LT50"
    bool switched_out = false; // false for a pixel that stays measured (open)
    double time = 0.0;         // s, in the data files' clock: the point that decided it
    QDateTime at;              // the wall-clock time it was decided
    QString text;              // the line that tells the user, with the reading that showed it

    bool operator==(const PixelEvent& other) const {
        return pixel == other.pixel && reason == other.reason && switched_out == other.switched_out &&
               time == other.time && at == other.at && text == other.text;
    }
};
using PixelEvents = QList<PixelEvent>;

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
Q_DECLARE_METATYPE(PixelEvents)
