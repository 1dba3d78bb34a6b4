// The tables of figures as shown and as exported: marks, whole counts, full numbers and names a
// spreadsheet would take for formulas.
#include <gtest/gtest.h>

#include <cmath>

#include <QTemporaryDir>

#include "AnalysisTestFiles.h"
#include "analysis/FigureTable.h"

using namespace AnalysisTest;
using FigureTable::Cell;

namespace {

// Reads the data without a check, so it may be called only for files that were read successfully.
QString nameOf(const FileAnalysis& file) {
    return file.data->name.label();
}

TEST(FigureTable, ProjectionsAreMarkedOnScreenAndListedInTheExport) {
    QTemporaryDir dir;
    // β = 1, τ = 100 h over 3 hours: every LTx projected; LT80 (22.3 h) and beyond past 6 × 3 h.
    QVector<double> seconds, luminance;
    // Four samples from 800 down to about 776.4, or 97 % of the start. Even LT95 is not reached,
    // so each lifetime has to come from the fit.
    for (int k = 0; k <= 3; ++k) {
        seconds << 3600.0 * k;
        luminance << 800.0 * std::exp(-k / 100.0);
    }
    const FileAnalysis file =
        FileAnalysis::of(writeLifetime(dir.path(), "=SUM(A1) Pixel 2 Lifetime.csv", seconds, luminance), [] {
            AnalysisOptions options;
            options.lifetime.reference = LifetimeFigures::Reference{80.0, 1.0};
            return options;
        }());
    const FigureTable::Table table = FigureTable::build(DataKind::Lifetime, {&file}, true, nameOf);
    ASSERT_EQ(table.rows.size(), 1);
    // The name column has a header but no cell, so a header's index is one more than its cell's:
    // headers 6 and 7 belong to cells 5 and 6.
    EXPECT_EQ(table.headers.size(), table.rows[0].cells.size() + 1);
    EXPECT_EQ(table.headers.mid(6, 2), (QStringList{"LT90 (h)", "LT80 (h)"}));
    EXPECT_EQ(table.headers.last(), "LT50 at Lr (h)");

    const FigureTable::Row& row = table.rows[0];
    EXPECT_EQ(FigureTable::displayText(row.cells[3]), "4"); // rows
    // LT95 = 100·ln(1/0.95); exact data leave the interval no width.
    EXPECT_EQ(FigureTable::displayText(row.cells[4]), "5.12933 h (5.13\u20135.13) *");
    // 100·ln(1/0.8) is 22.3 h, past the limit of 18 h, so the second mark joins the star. LT95 at
    // 5.1 h is within it and has the star alone.
    EXPECT_EQ(FigureTable::displayText(row.cells[6]), "22.3144 h (22.3\u201322.3) *!");   // LT80
    EXPECT_EQ(FigureTable::displayText(row.cells.last()), "693.147 h (693\u2013693) *!"); // LT50 · 800/80
    EXPECT_EQ(FigureTable::markNotes(table).size(), 3);

    Cell count;
    count.value = 1234567.0;
    count.whole = true;
    EXPECT_EQ(FigureTable::displayText(count), "1234567"); // a count shows whole however large it is

    // Row 0 holds the headers and the files follow from row 1. One cell on screen becomes three
    // columns here, value, low and high, so LT95 fills columns 5 to 7 and LT90 starts at 8.
    const QVector<QStringList> rows = FigureTable::exportRows(table);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), rows[1].size());
    EXPECT_EQ(rows[0].mid(5, 4), (QStringList{"LT95 (h)", "LT95 Low (h)", "LT95 High (h)", "LT90 (h)"}));
    EXPECT_EQ(rows[0].mid(rows[0].size() - 4),
              (QStringList{"Projected", "Beyond 6x Duration", "Coarse", "Withheld"}));
    // The apostrophe in front makes a spreadsheet take the name as text; the label itself begins
    // with an equals sign.
    EXPECT_EQ(rows[1][0], "'=SUM(A1) Pixel 2");
    EXPECT_EQ(rows[1][1], "800.0");
    EXPECT_EQ(rows[1][4], "4");
    const LifetimeFigures::Lifetime& lt95 = *file.lifetime()->lt[0];
    // Compared exactly: the export must not round as the screen does.
    EXPECT_EQ(rows[1][5].toDouble(), *lt95.hours); // in full
    EXPECT_EQ(rows[1][6].toDouble(), *lt95.low);
    EXPECT_EQ(rows[1][7].toDouble(), *lt95.high);
    // The marks are kept out of the number columns and listed by name in the last four, counted
    // here from the end. LT70 at 35.7 h and LT50 at 69.3 h are also past 18 h.
    EXPECT_EQ(rows[1][rows[1].size() - 4], "LT95 LT90 LT80 LT70 LT50");
    EXPECT_EQ(rows[1][rows[1].size() - 3], "LT80 LT70 LT50");
    // One line end for the headers and one for the single file.
    EXPECT_EQ(FigureTable::csv(table).count("\r\n"), 2);
}

TEST(FigureTable, CoarseValuesAreMarkedAndWithheldOnesGiveTheirReason) {
    QTemporaryDir dir;
    // 1000 to 900 in one hour: LT95 and LT90 read inside a step of 10 % of L0. Three rows: no fit.
    const QString coarse = writeLifetime(dir.path(), "C Pixel 1 Lifetime.csv", {0.0, 3600.0, 7200.0, 10800.0},
                                         {1000, 900, 890, 880});
    // The luminance falls only to 98 %, so no lifetime is reached within the data, and with too
    // few rows to fit none can be projected either.
    const QString few =
        writeLifetime(dir.path(), "F Pixel 1 Lifetime.csv", {0.0, 3600.0, 7200.0}, {1000, 990, 980});
    const FileAnalysis a = FileAnalysis::of(coarse);
    const FileAnalysis b = FileAnalysis::of(few);
    const FigureTable::Table table = FigureTable::build(DataKind::Lifetime, {&a, &b}, false, nameOf);
    ASSERT_EQ(table.rows.size(), 2);
    // 950 lies halfway between 1000 at 0 h and 900 at 1 h, which gives 0.5 h; LT90 falls on the
    // second row itself.
    EXPECT_EQ(FigureTable::displayText(table.rows[0].cells[4]), "0.5 h ~");
    EXPECT_EQ(FigureTable::displayText(table.rows[0].cells[5]), "1 h ~");
    EXPECT_EQ(table.rows[0].coarse, (QStringList{"LT95", "LT90"}));
    EXPECT_EQ(FigureTable::displayText(table.rows[1].cells[4]), "no fit");
    EXPECT_TRUE(table.rows[1].projected.isEmpty());

    const QVector<QStringList> rows = FigureTable::exportRows(table);
    EXPECT_EQ(rows[1][rows[1].size() - 2], "LT95 LT90");
    // A withheld value leaves its own column empty, so that it holds numbers only, and the reason
    // goes to the last column. Row 2 is the second file, after the headers and the first.
    EXPECT_TRUE(rows[2][5].isEmpty());
    EXPECT_EQ(rows[2].last(), "LT95: no fit; LT90: no fit; LT80: no fit; LT70: no fit; LT50: no fit");
    const QStringList notes = FigureTable::markNotes(table);
    EXPECT_TRUE(notes.join(' ').contains("~ read between two rows")) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.join(' ').contains("withheld"));
}

TEST(FigureTable, EmptyFiguresShowADashAndExportNothing) {
    QTemporaryDir dir;
    // Empty columns give a file with a header and no rows, which still gets its row in the table.
    // The leading minus in the name needs the apostrophe just as an equals sign does.
    const FileAnalysis file = FileAnalysis::of(writeIvl(dir.path(), "-dark Pixel 1.csv", {}));
    const FigureTable::Table table = FigureTable::build(DataKind::Ivl, {&file}, false, nameOf);
    ASSERT_EQ(table.rows.size(), 1);
    for (const FigureTable::Cell& cell : table.rows[0].cells)
        EXPECT_EQ(FigureTable::displayText(cell), "-");
    const QVector<QStringList> rows = FigureTable::exportRows(table);
    EXPECT_EQ(rows[1][0], "'-dark Pixel 1");
    // Starts at 1 because column 0 holds the name, the one cell that is filled.
    for (int c = 1; c < rows[1].size(); ++c)
        EXPECT_TRUE(rows[1][c].isEmpty()) << rows[0][c].toStdString();
    // A lifetime table of IVL files has no rows; files that cannot be read have none either.
    const FileAnalysis missing = FileAnalysis::of(dir.filePath("missing.csv"));
    // The missing file must be skipped before its name is asked for, as nameOf needs the data.
    EXPECT_TRUE(FigureTable::build(DataKind::Lifetime, {&file, &missing}, false, nameOf).rows.isEmpty());
}

} // namespace
