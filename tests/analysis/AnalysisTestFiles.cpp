/*
 * Builds the small CSV files that the analysis tests read back. The IVL and lifetime builders
 * write the header first and append the data after it through the program's own CSV functions,
 * while the raw byte builder goes round them so that a test can make damaged files. Each builder
 * returns the path for the reader to open.
 */
#include "AnalysisTestFiles.h"

#include <cmath>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "util/DataFiles.h"
#include "util/FileFunctions.h"

namespace AnalysisTest {

QString writeIvl(const QString& folder, const QString& name, const IvlRows& rows) {
    const QString path = QDir(folder).filePath(name);
    const QVector<double> zeros(rows.voltage.size(), 0.0);
    const PixelRecord record{
        {QStringLiteral("voltage"), rows.voltage},    {QStringLiteral("Current"), rows.current},
        {QStringLiteral("Illuminance"), zeros},       {QStringLiteral("Luminance"), rows.luminance},
        {QStringLiteral("White Count"), zeros},       {QStringLiteral("Current Efficiency"), rows.ce},
        {QStringLiteral("Power Efficiency"), rows.pe}};
    FileFunctions::saveToCsv(DataFiles::ivlDataHeader(), path);
    FileFunctions::appendToCsv(DataFiles::ivlDataColumns(record), path);
    return path;
}

QString writeLifetime(const QString& folder, const QString& name, const QVector<double>& seconds,
                      const QVector<double>& luminance) {
    const QString path = QDir(folder).filePath(name);
    FileFunctions::saveToCsv(DataFiles::lifetimeDataHeader(), path);
    // Each row is appended on its own, unlike the IVL file, whose columns go out in one call. A
    // luminance of 100 gives illuminance 314 and current efficiency 10.
    for (int i = 0; i < seconds.size(); ++i) {
        const PointRecord row{{QStringLiteral("time"), seconds[i]},
                              {QStringLiteral("voltage"), 3.0},
                              {QStringLiteral("Current"), 0.001},
                              {QStringLiteral("Illuminance"), luminance[i] * 3.14},
                              {QStringLiteral("Luminance"), luminance[i]},
                              {QStringLiteral("White Count"), 100.0},
                              {QStringLiteral("Current Efficiency"), luminance[i] / 10.0},
                              {QStringLiteral("Power Efficiency"), luminance[i] / 30.0}};
        FileFunctions::appendToCsv(DataFiles::lifetimeDataRow(row), path);
    }
    return path;
}

QString writeBytes(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // The function returns a value, so a fatal ASSERT cannot be used here. WriteOnly truncates, so
    // a reused name holds just the new bytes.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

void expectClose(double actual, double expected, double relative) {
    // For an expected 200 the default allows 2e-7 either way; fabs keeps the tolerance positive
    // for negative values.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * relative) << "expected " << expected;
}

} // namespace AnalysisTest
