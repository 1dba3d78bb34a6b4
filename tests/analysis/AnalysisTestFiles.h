#pragma once

#include <initializer_list>

#include <QString>
#include <QVector>

#include "analysis/DataFile.h"

// Data files written by the program's own writers, for the reader and the figures to take back.
namespace AnalysisTest {

// Columns in record order: voltage, current, illuminance, luminance, white count, CE, PE.
struct IvlRows {
    QVector<double> voltage, current, luminance, ce, pe;
};
// An IVL data file of the rows (illuminance and white count 0); returns its path.
QString writeIvl(const QString& folder, const QString& name, const IvlRows& rows);
// A lifetime data file with the given times (s) and luminances, the other columns constant.
QString writeLifetime(const QString& folder, const QString& name, const QVector<double>& seconds,
                      const QVector<double>& luminance);
// Raw bytes into a file.
QString writeBytes(const QString& folder, const QString& name, const QByteArray& bytes);

// expected == actual within 1e-9 of expected's size (exactly for 0).
void expectClose(double actual, double expected, double relative = 1e-9);

} // namespace AnalysisTest
