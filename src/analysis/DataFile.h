#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QVector>

#include "common/Records.h"

// A data file of this program, read back: an IVL file (one pixel's sweep) or a lifetime file (one
// pixel's rows of a lifetime test).
enum class DataKind { Ivl, Lifetime };

// What the file name tells: "{device} Pixel {pixel}.csv" or "{device} Pixel {pixel} Lifetime.csv",
// with " (n)" before ".csv" when the name was numbered to keep an earlier file. A name of another
// form keeps the whole name without ".csv" as its device and has no pixel.
struct DataFileName {
    QString device;
    std::optional<int> pixel;
    std::optional<int> number;

    // "{device} Pixel {pixel}", then " ({number})" for a numbered file: the name of the file's
    // curves and table row.
    QString label() const;
    static DataFileName parse(const QString& path, DataKind kind);
};

struct DataFile {
    QString path; // as given
    DataKind kind = DataKind::Ivl;
    DataFileName name;
    // The columns under their record keys, "time" (s) first in a lifetime file, then "voltage",
    // "Current", ... as in Quantities::recordKeys().
    PixelRecord record;
    // Things left out while reading (a cut last line), each naming the file and line.
    QStringList notes;

    int rows() const;
    const QVector<double>& column(const QString& key) const { return record.at(key); }
    const QVector<double>& time() const { return column(QStringLiteral("time")); }
    const QVector<double>& voltage() const { return column(QStringLiteral("voltage")); }
    const QVector<double>& current() const { return column(QStringLiteral("Current")); }
    const QVector<double>& luminance() const { return column(QStringLiteral("Luminance")); }
    const QVector<double>& currentEfficiency() const { return column(QStringLiteral("Current Efficiency")); }
    const QVector<double>& powerEfficiency() const { return column(QStringLiteral("Power Efficiency")); }
};
