// The tables of figures as shown and as exported: marks, whole counts, full numbers and names a
// spreadsheet would take for formulas.
#include <gtest/gtest.h>

#include <cmath>

#include <QTemporaryDir>

#include "AnalysisTestFiles.h"
#include "analysis/FigureTable.h"

using namespace AnalysisTest;

namespace {

QString nameOf(const FileAnalysis& file) {
    return file.data->name.label();
}

TEST(FigureTable, ProjectionsAreMarkedOnScreenAndListedInTheExport) {
    QTemporaryDir dir;
    // β = 1, τ = 100 h over 3 hours: every LTx projected; LT80 (22.3 h) and beyond past 6 × 3 h.
    QVector<double> seconds, luminance;
    for (int k = 0; k <= 3; ++k) {
        seconds << 3600.0 * k;
        luminance << 800.0 * std::exp(-k / 100.0);
    }
    const FileAnalysis file =
        FileAnalysis::of(writeLifetime(dir.path(), "=SUM(A1) Pixel 2 Lifetime.csv", seconds, luminance),
                         LifetimeFigures::Reference{80.0, 1.0});
    const FigureTable::Table table = FigureTable::build(DataKind::Lifetime, {&file}, true, nameOf);
    ASSERT_EQ(table.rows.size(), 1);
    EXPECT_EQ(table.headers.size(), table.rows[0].cells.size() + 1);
    EXPECT_EQ(table.headers.mid(6, 2), (QStringList{"LT90 (h)", "LT80 (h)"}));
    EXPECT_EQ(table.headers.last(), "LT50 at Lr (h)");

    const FigureTable::Row& row = table.rows[0];
    EXPECT_EQ(FigureTable::displayText(row.cells[3]), "4");         // rows
    EXPECT_EQ(FigureTable::displayText(row.cells[4]), "5.12933*");  // LT95 = 100·ln(1/0.95)
    EXPECT_EQ(FigureTable::displayText(row.cells[6]), "22.3144*!"); // LT80
    EXPECT_EQ(FigureTable::displayText(row.cells[row.cells.size() - 1]), "693.147*!"); // LT50 · (800/80)^1
    EXPECT_EQ(FigureTable::markNotes(table).size(), 2);

    // A count shows whole however large it is.
    EXPECT_EQ(FigureTable::displayText({1234567.0, FigureTable::Mark::None, true}), "1234567");

    const QVector<QStringList> rows = FigureTable::exportRows(table);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mid(rows[0].size() - 2), (QStringList{"Projected", "Beyond 6x Duration"}));
    EXPECT_EQ(rows[1][0], "'=SUM(A1) Pixel 2");
    EXPECT_EQ(rows[1][1], "800.0");
    EXPECT_EQ(rows[1][4], "4");
    EXPECT_EQ(rows[1][5].toDouble(), file.lifetime()->lt[0]->hours); // in full
    EXPECT_EQ(rows[1][rows[1].size() - 2], "LT95 LT90 LT80 LT70 LT50");
    EXPECT_EQ(rows[1].last(), "LT80 LT70 LT50");
    EXPECT_EQ(FigureTable::csv(table).count("\r\n"), 2);
}

TEST(FigureTable, EmptyFiguresShowADashAndExportNothing) {
    QTemporaryDir dir;
    const FileAnalysis file = FileAnalysis::of(writeIvl(dir.path(), "-dark Pixel 1.csv", {}));
    const FigureTable::Table table = FigureTable::build(DataKind::Ivl, {&file}, false, nameOf);
    ASSERT_EQ(table.rows.size(), 1);
    for (const FigureTable::Cell& cell : table.rows[0].cells)
        EXPECT_EQ(FigureTable::displayText(cell), "-");
    const QVector<QStringList> rows = FigureTable::exportRows(table);
    EXPECT_EQ(rows[1][0], "'-dark Pixel 1");
    for (int c = 1; c < rows[1].size(); ++c)
        EXPECT_TRUE(rows[1][c].isEmpty()) << rows[0][c].toStdString();
    // A lifetime table of IVL files has no rows; files that cannot be read have none either.
    const FileAnalysis missing = FileAnalysis::of(dir.filePath("missing.csv"));
    EXPECT_TRUE(FigureTable::build(DataKind::Lifetime, {&file, &missing}, false, nameOf).rows.isEmpty());
}

} // namespace
