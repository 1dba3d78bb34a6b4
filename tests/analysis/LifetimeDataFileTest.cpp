// The lifetime data file read as the run writes it: rows parsed, streamed from where a read
// stopped, counted, a half-written last line cut back, and the last time found.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/LifetimeDataFile.h"

namespace {

const QByteArray kHeader =
    "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n";

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray row(int time) {
    return QByteArray::number(time) + ".5,3.0,0.001,10.0,100.0,5.0,10.0,nan\r\n";
}

TEST(LifetimeDataFile, ParsesOnlyWholeRowsOfEightNumbers) {
    struct Case {
        QByteArray line;
        bool row;
    };
    const std::vector<Case> cases{
        {"1.5,3,0.001,10,100,5,10,nan\r\n", true},
        {"1.5,3,0.001,10,100,5,inf,-inf", true},
        {"-1e-12,3,0.001,10,100,5,10,1e300\n", true},
        {"1.5,3,0.001,10,100,5,10", false},     // seven cells
        {"1.5,3,0.001,10,100,5,10,7,8", false}, // nine
        {"1.5,3,0.001,10,100,5,10,", false},    // an empty last cell
        {"1.5,3,0.0x1,10,100,5,10,7", false},   // a cell that is not a number
        {"1.5,3, 0.001,10,100,5,10,7", false},  // the writer writes no blanks
        {"", false},
        {kHeader, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LifetimeDataFile::parseRow(c.line).has_value(), c.row) << c.line.toStdString();
    const auto parsed = LifetimeDataFile::parseRow("1.5,3,0.001,10,100,5,inf,-inf\r\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[0], 1.5);
    EXPECT_EQ((*parsed)[2], 0.001);
    EXPECT_TRUE(std::isinf((*parsed)[6]) && (*parsed)[6] > 0);
    EXPECT_TRUE(std::isinf((*parsed)[7]) && (*parsed)[7] < 0);
}

// A streaming read goes on from where the last one stopped, counts lines from the header as line 1,
// stops at a line that is not a row with that line's number, and leaves a cut-off last line.
TEST(LifetimeDataFile, StreamsRowsFromWhereItStoppedAndNamesABadLine) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        int batch;
        std::vector<double> times;
        qint64 badLine;
    };
    const std::vector<Case> cases{
        {"whole", kHeader + row(0) + row(1) + row(2) + row(3) + row(4), 2, {0.5, 1.5, 2.5, 3.5, 4.5}, 0},
        {"cut off", kHeader + row(0) + row(1) + "2.5,3.0,0.0", 1, {0.5, 1.5}, 0},
        {"bad in the second batch",
         kHeader + row(0) + row(1) + row(2) + "oops\r\n" + row(4),
         2,
         {0.5, 1.5, 2.5},
         5},
        {"bad first row", kHeader + "3.0,0.001\r\n" + row(1), 4, {}, 2},
        {"header only", kHeader, 3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".csv");
        writeBytes(path, c.bytes);
        LifetimeDataFile::Position at;
        std::vector<double> times;
        qint64 bad = 0;
        for (int calls = 0; !at.done && bad == 0 && calls < 100; ++calls) {
            const LifetimeDataFile::Read read = LifetimeDataFile::readRows(
                path, at, c.batch, [&](const LifetimeDataFile::Row& r) { times.push_back(r[0]); });
            EXPECT_LE(read.rows, c.batch);
            bad = read.bad_line;
        }
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(bad, c.badLine);
    }
}

TEST(LifetimeDataFile, CutsAHalfWrittenLastRowBackAndFindsTheLastTime) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray cut;
        int rows;
        std::optional<double> last;
    };
    const std::vector<Case> cases{
        {"whole", kHeader + row(0) + row(7), kHeader + row(0) + row(7), 2, 7.5},
        {"row cut off", kHeader + row(0) + row(7) + "8.5,3.0,0.0", kHeader + row(0) + row(7), 2, 7.5},
        {"header cut off", kHeader.left(20), kHeader, 0, std::nullopt},
        {"empty", QByteArray(), kHeader, 0, std::nullopt},
        // The last time is the last row that reads as one; the policy for a bad line is the caller's.
        {"bad last line", kHeader + row(3) + "x\r\n", kHeader + row(3) + "x\r\n", 2, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".csv");
        writeBytes(path, c.bytes);
        LifetimeDataFile::cutToWholeRows(path);
        EXPECT_EQ(bytesOf(path), c.cut);
        EXPECT_EQ(LifetimeDataFile::countRows(path), c.rows);
        EXPECT_EQ(LifetimeDataFile::lastTime(path), c.last);
    }
    EXPECT_EQ(LifetimeDataFile::countRows(dir.filePath("missing.csv")), 0);
    EXPECT_EQ(LifetimeDataFile::lastTime(dir.filePath("missing.csv")), std::nullopt);
}

} // namespace
