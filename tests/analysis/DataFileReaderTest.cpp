// Data files read back as the program writes them, the names they carry, and the files refused
// with their line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QTemporaryDir>

#include "AnalysisTestFiles.h"
#include "analysis/DataFileError.h"
#include "analysis/DataFileReader.h"
#include "analysis/FileAnalysis.h"

using namespace AnalysisTest;

namespace {

// The tests append rows straight to these headers, so both must keep their line end. An IVL row
// needs seven cells and a lifetime row eight.
const QByteArray kIvlHeader =
    "V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n";
const QByteArray kLifetimeHeader =
    "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n";

TEST(DataFileReader, ReadsBackEveryNumberTheWritersWrote) {
    QTemporaryDir dir;
    const double inf = std::numeric_limits<double>::infinity();
    // Each inner list is a column, not a row, in the order voltage, current, luminance, current
    // efficiency, power efficiency. All five need the same length, here three.
    const IvlRows rows{{0.0, 0.1, 1e-05},
                       {-1.5e-12, 0.000123456789012345, 0.2},
                       {0.0, 1.0 / 3.0, 12345678.9},
                       {inf, 2.0, -inf},
                       {std::nan(""), 1e300, 5e-324}};
    const DataFile file = DataFileReader::read(writeIvl(dir.path(), "Dev.A Pixel 7 (3).csv", rows));
    EXPECT_EQ(file.kind, DataKind::Ivl);
    ASSERT_EQ(file.rows(), 3);
    // Exact equality, with no tolerance: the text in the file has to carry enough digits to give
    // back the same double, down to 5e-324, the smallest one above zero.
    EXPECT_EQ(file.voltage(), rows.voltage);
    EXPECT_EQ(file.current(), rows.current);
    EXPECT_EQ(file.luminance(), rows.luminance);
    EXPECT_EQ(file.currentEfficiency(), rows.ce);
    // NaN is unequal even to itself, so comparing this column as a whole vector would fail; its
    // values are checked one by one.
    EXPECT_TRUE(std::isnan(file.powerEfficiency()[0]));
    EXPECT_EQ(file.powerEfficiency()[1], 1e300);
    EXPECT_EQ(file.powerEfficiency()[2], 5e-324);
    // The dot inside the device name must survive: only the .csv at the end is taken off.
    EXPECT_EQ(file.name.device, QStringLiteral("Dev.A"));
    EXPECT_EQ(file.name.pixel, 7);
    EXPECT_EQ(file.name.number, 3);
    EXPECT_TRUE(file.notes.isEmpty());

    const DataFile life = DataFileReader::read(
        writeLifetime(dir.path(), "Dev.A Pixel 12 Lifetime.csv", {0.5, 60.25}, {100.0, 99.5}));
    EXPECT_EQ(life.kind, DataKind::Lifetime);
    EXPECT_EQ(life.time(), (QVector<double>{0.5, 60.25}));
    EXPECT_EQ(life.luminance(), (QVector<double>{100.0, 99.5}));
    EXPECT_EQ(life.name.label(), QStringLiteral("Dev.A Pixel 12"));
}

TEST(DataFileReader, HeaderAloneAndLineFeedEndsAreDataFilesToo) {
    QTemporaryDir dir;
    // A header without rows is a valid file with zero rows, whereas a file of no bytes at all is
    // refused in the table of bad files below.
    const DataFile empty =
        DataFileReader::read(writeBytes(dir.path(), "E Pixel 1 Lifetime.csv", kLifetimeHeader));
    EXPECT_EQ(empty.kind, DataKind::Lifetime);
    EXPECT_EQ(empty.rows(), 0);
    // A file passed through a tool that rewrote its line ends.
    QByteArray lf = kIvlHeader + "1.0,2.0,3.0,4.0,5.0,6.0,7.0\r\n";
    // The replacement covers the header as well as the row, so no carriage return is left in the
    // file.
    lf.replace("\r\n", "\n");
    const DataFile ivl = DataFileReader::read(writeBytes(dir.path(), "L Pixel 2.csv", lf));
    ASSERT_EQ(ivl.rows(), 1);
    // The cells of the row are numbered by position, so a column mix-up would show: White Count is
    // the fifth and must read 5.
    EXPECT_EQ(ivl.column(QStringLiteral("White Count")).front(), 5.0);
}

TEST(DataFileReader, ACutLastLineIsLeftOutWithANote) {
    QTemporaryDir dir;
    const QByteArray row = "60.0,3.0,0.001,314.0,100.0,10.0,10.0,3.3\r\n";
    // The tails are a row broken off inside a cell, a row with all eight cells but no line end,
    // and a run of zero bytes. The second is dropped too, since its last cell, 3.3, could be the
    // start of a longer number. The zero bytes need the explicit length 4, or the array would end
    // at the first of them.
    for (const QByteArray& tail :
         {QByteArray("120.0,3.0,0.0"), QByteArray("120.0,3.0,0.001,314.0,100.0,10.0,10.0,3.3"),
          QByteArray("\0\0\0\0", 4)}) {
        const QString path = writeBytes(dir.path(), "Cut Pixel 1 Lifetime.csv", kLifetimeHeader + row + tail);
        const DataFile file = DataFileReader::read(path);
        EXPECT_EQ(file.rows(), 1) << tail.toStdString();
        ASSERT_EQ(file.notes.size(), 1);
        // Lines count from 1 with the header included: header 1, whole row 2, cut tail 3.
        EXPECT_TRUE(file.notes.front().startsWith(path + QStringLiteral(", line 3: ")))
            << file.notes.front().toStdString();
    }
}

TEST(DataFileReader, RefusedFilesNameTheFileAndLine) {
    QTemporaryDir dir;
    const QByteArray ivlRow = "1.0,2.0,3.0,4.0,5.0,6.0,7.0\r\n";
    // The line is the one the error must report, counted from 1 with the header. The reason need
    // only occur somewhere in the message, so a case may give just a part of it.
    struct Case {
        const char* what;
        QByteArray bytes;
        int line;
        const char* reason;
    };
    // Every broken row ends with its line end; without it the reader would take the row for a cut
    // last line and leave it out with a note instead of refusing the file. A trailing comma still
    // makes a seventh, empty cell, so that case fails on the number and not on the cell count.
    const Case cases[] = {
        {"empty", "", 1, "the file is empty"},
        {"settings file", "Current Range,0\r\nLux Range,1\r\n", 1, "not an IVL or lifetime data file"},
        {"header of another column order",
         "I (A),V (V),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n", 1,
         "not an IVL or lifetime data file"},
        {"word in a cell", kIvlHeader + ivlRow + "1.0,oops,3.0,4.0,5.0,6.0,7.0\r\n", 3,
         "the cell \"oops\" in column \"I (A)\" is not a number"},
        {"empty cell", kIvlHeader + "1.0,2.0,3.0,4.0,5.0,6.0,\r\n", 2,
         "the cell \"\" in column \"PE (lm/W)\" is not a number"},
        {"space before a number", kIvlHeader + "1.0, 2.0,3.0,4.0,5.0,6.0,7.0\r\n", 2, "column \"I (A)\""},
        {"too few cells", kIvlHeader + ivlRow + ivlRow + "1.0,2.0\r\n", 4,
         "the line has 2 cells where the header has 7"},
        {"too many cells", kIvlHeader + "1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0\r\n", 2,
         "the line has 8 cells where the header has 7"},
        {"IVL row in a lifetime file", kLifetimeHeader + ivlRow, 2,
         "the line has 7 cells where the header has 8"},
        {"empty line", kIvlHeader + ivlRow + "\r\n" + ivlRow, 3, "the line is empty"},
    };
    for (const Case& c : cases) {
        const QString path = writeBytes(dir.path(), "Bad Pixel 1.csv", c.bytes);
        try {
            DataFileReader::read(path);
            // Reached only when the read did not throw, which is itself the failure. An exception
            // of another type is not caught below and fails the whole test.
            ADD_FAILURE() << c.what << ": read";
        } catch (const DataFileError& error) {
            EXPECT_EQ(error.line(), c.line) << c.what;
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.startsWith(path + QStringLiteral(", line %1: ").arg(c.line)))
                << c.what << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason)))
                << c.what << ": " << message.toStdString();
        }
    }
}

TEST(DataFileReader, MissingFilesAndFoldersAreRefusedByName) {
    QTemporaryDir dir;
    // One path does not exist and the other is a folder. Here the failure comes back inside the
    // result instead of as an exception, and its text has no line number to check.
    for (const QString& path : {dir.filePath("Gone Pixel 1.csv"), dir.path()}) {
        const FileAnalysis analysis = FileAnalysis::of(path);
        EXPECT_FALSE(analysis.ok());
        EXPECT_TRUE(analysis.error.startsWith(path + QStringLiteral(", "))) << analysis.error.toStdString();
        // The place is given without the path, while the full error begins with it.
        EXPECT_FALSE(analysis.errorWhere.contains(path));
    }
}

TEST(DataFileName, DeviceLabelPixelAndNumberFromTheName) {
    struct Case {
        const char* file;
        DataKind kind;
        const char* device;
        std::optional<int> pixel;
        std::optional<int> number;
        const char* label;
    };
    // The kind decides which form of name is accepted: a lifetime file needs the word Lifetime
    // after the pixel and an IVL file must not have it. When Pixel occurs twice the last one
    // counts, so "Run Pixel 2 Pixel 4" is pixel 4 of device "Run Pixel 2". The folder and the word
    // Lifetime do not appear in the label, and the extension may be in capitals. A name that does
    // not fit still loses .csv, but sweep.txt keeps its ending.
    const Case cases[] = {
        {"/data/Dev A Pixel 3.csv", DataKind::Ivl, "Dev A", 3, {}, "Dev A Pixel 3"},
        {"Dev A Pixel 3 (2).csv", DataKind::Ivl, "Dev A", 3, 2, "Dev A Pixel 3 (2)"},
        {"Dev A Pixel 11 Lifetime (14).csv", DataKind::Lifetime, "Dev A", 11, 14, "Dev A Pixel 11 (14)"},
        {" Pixel 1.csv", DataKind::Ivl, "", 1, {}, "Pixel 1"},
        {"Run Pixel 2 Pixel 4 Lifetime.csv", DataKind::Lifetime, "Run Pixel 2", 4, {}, "Run Pixel 2 Pixel 4"},
        {"Dev (2) Pixel 5.CSV", DataKind::Ivl, "Dev (2)", 5, {}, "Dev (2) Pixel 5"},
        // Names of another form: the name is the device, and there is no pixel.
        {"Dev Pixel 1 Lifetime.csv", DataKind::Ivl, "Dev Pixel 1 Lifetime", {}, {}, "Dev Pixel 1 Lifetime"},
        {"Dev Pixel 1.csv", DataKind::Lifetime, "Dev Pixel 1", {}, {}, "Dev Pixel 1"},
        {"sweep.txt", DataKind::Ivl, "sweep.txt", {}, {}, "sweep.txt"},
    };
    for (const Case& c : cases) {
        const DataFileName name = DataFileName::parse(QString::fromUtf8(c.file), c.kind);
        EXPECT_EQ(name.device, QString::fromUtf8(c.device)) << c.file;
        // An empty optional equals only another empty one, so a pixel reported for a name of
        // another form fails here.
        EXPECT_EQ(name.pixel, c.pixel) << c.file;
        EXPECT_EQ(name.number, c.number) << c.file;
        EXPECT_EQ(name.label(), QString::fromUtf8(c.label)) << c.file;
    }
}

} // namespace
