// The CSV writers: text form, create and append, durability-related failure handling, and Python's
// csv module as an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "FilesTestSupport.h"
#include "common/TextForm.h"
#include "util/FileFunctions.h"

using namespace FilesTest;

namespace {

// NaN compares unequal even to itself, so the tests below compare these values as text.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The name becomes the last part of the test's name, where GoogleTest accepts only letters, digits
// and underscores, and it must be unique within the suite.
struct TextCase {
    const char* name;
    // Holds columns, not rows: {{1.0, 2.0, 3.0}, {0.5, 0.25, 0.125}} is two columns of three cells
    // and makes three lines, the first being "1.0,0.5".
    CsvTable table;
    QByteArray expected;
};

class CsvText : public ::testing::TestWithParam<TextCase> {};

// Compares whole byte strings, so the CRLF after the last row and the exact digits of a number
// count as much as the values do.
TEST_P(CsvText, MatchesTheFileForm) {
    EXPECT_EQ(FileFunctions::csvText(GetParam().table), GetParam().expected);
}

// Together the cases fix the rules of the text form. A double keeps a point or an exponent (2.0,
// 1e+16) while an integer has neither (4096). A double gets the fewest digits that read back to
// it, so 0.1 + 0.2 needs 0.30000000000000004. A comma, quote, CR or LF puts a cell in quotes and
// doubles the quotes inside it; a space alone does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvText,
    ::testing::Values(
        TextCase{"OneCellColumnsMakeOneRow",
                 {{QStringLiteral("V (V)")}, {QStringLiteral("I (A)")}},
                 "V (V),I (A)\r\n"},
        TextCase{"TwoColumnsMakeRows",
                 {{1.0, 2.0, 3.0}, {0.5, 0.25, 0.125}},
                 "1.0,0.5\r\n2.0,0.25\r\n3.0,0.125\r\n"},
        TextCase{
            "ShortestNumberForms",
            {{2.0}, {0.0001}, {-0.35}, {1e-05}, {1.5e-05}, {1e16}, {0.0}, {123456789012345.0}, {0.1 + 0.2}},
            "2.0,0.0001,-0.35,1e-05,1.5e-05,1e+16,0.0,123456789012345.0,0.30000000000000004\r\n"},
        TextCase{"NonFinite", {{kNan}, {kInf}, {-kInf}}, "nan,inf,-inf\r\n"},
        TextCase{"WholeNumbersWithoutPoint",
                 {{QStringLiteral("Sampling Rate")}, {4096}},
                 "Sampling Rate,4096\r\n"},
        TextCase{
            "QuotingOnlyWhereNeeded",
            {{QStringLiteral("[3]"), QStringLiteral("[1, 2]"), QStringLiteral("say \"hi\""),
              QStringLiteral("two\nlines"), QStringLiteral("cr\rhere"), QStringLiteral("plain text")}},
            "[3]\r\n\"[1, 2]\"\r\n\"say \"\"hi\"\"\"\r\n\"two\nlines\"\r\n\"cr\rhere\"\r\nplain text\r\n"},
        TextCase{"EmptyColumnsMakeNoRows", {{}, {}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The second row would have a cell in the first column and none in the second. The refusal is
// std::invalid_argument, which separates a malformed table from a file that cannot be written.
TEST(CsvWriter, RefusesColumnsOfUnequalLength) {
    EXPECT_THROW(FileFunctions::csvText({{1.0, 2.0}, {1.0}}), std::invalid_argument);
}

TEST(CsvWriter, SaveCreatesOnlyNewFilesAndAppendAddsAfterExistingContent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    // The header and the rows go in by different calls: this one creates the file, and the appends
    // rely on it being there.
    FileFunctions::saveToCsv({{QStringLiteral("a")}, {QStringLiteral("b")}}, path);
    EXPECT_EQ(readAll(path), "a,b\r\n");
    FileFunctions::appendToCsv({{1.0}, {2.0}}, path);
    FileFunctions::appendToCsv({{3.0}, {4.0}}, path);
    EXPECT_EQ(readAll(path), "a,b\r\n1.0,2.0\r\n3.0,4.0\r\n");

    // An existing file is never emptied, and rows never start a file of their own.
    EXPECT_THROW(FileFunctions::saveToCsv({{QStringLiteral("x")}}, path), FileExistsError);
    // The refusal must come before the file is opened for truncation, so the content is read again
    // after the exception.
    EXPECT_EQ(readAll(path), "a,b\r\n1.0,2.0\r\n3.0,4.0\r\n");
    const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));
    EXPECT_THROW(FileFunctions::appendToCsv({{5.0}}, fresh), IOError);
    // An append that created the file first and failed afterwards would still throw, so the
    // absence of the file is checked separately.
    EXPECT_FALSE(QFile::exists(fresh));
}

// Links planted in a shared save folder: neither writer goes through them, dangling or not.
TEST(CsvWriter, WritersNeverFollowALink) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    writeAll(target, "precious\n");
    const QString toTarget = dir.filePath(QStringLiteral("to-target.csv"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.csv"));
    // Nothing is created under this name, which makes the second link a dangling one.
    const QString nowhere = dir.filePath(QStringLiteral("would-be-created.txt"));
    if (!QFile::link(target, toTarget) || !QFile::link(nowhere, dangling))
        GTEST_SKIP() << "no symbolic links here";
    EXPECT_THROW(FileFunctions::saveToCsv({{1.0}}, toTarget), FileExistsError);
    // QFile::exists follows links and reports false for a dangling one, so a plain existence test
    // would take this name for free. The writer has to notice the link itself.
    EXPECT_THROW(FileFunctions::saveToCsv({{1.0}}, dangling), FileExistsError);
    EXPECT_THROW(FileFunctions::appendToCsv({{1.0}}, toTarget), IOError);
    EXPECT_THROW(FileFunctions::appendToCsv({{1.0}}, dangling), IOError);
    EXPECT_EQ(readAll(target), "precious\n");
    // The file would exist if either writer had created it through the dangling link.
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(CsvWriter, FailuresRaiseIOError) {
    QTemporaryDir dir;
    // Several levels are absent, and neither writer makes folders for its file.
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/t.csv"));
    EXPECT_THROW(FileFunctions::saveToCsv({{1.0}}, missingFolder), IOError);
    EXPECT_THROW(FileFunctions::appendToCsv({{1.0}}, missingFolder), IOError);
    // A folder where a file is expected.
    EXPECT_THROW(FileFunctions::appendToCsv({{1.0}}, dir.path()), IOError);
    // A device is no data file: refused before anything is written.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        EXPECT_THROW(FileFunctions::appendToCsv({{1.0}}, QStringLiteral("/dev/full")), IOError);
        EXPECT_THROW(FileFunctions::saveToCsv({{1.0}}, QStringLiteral("/dev/full")), IOError);
    }
}

TEST(CsvWriter, AppendToAnUnwritableFileRaisesAndKeepsItsRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    FileFunctions::saveToCsv({{QStringLiteral("h")}}, path);
    // Puts a row in place while the file can still be written, so the final comparison covers
    // appended data as well as the header.
    FileFunctions::appendToCsv({{1.0}}, path);
    // As another program holding the file would: the next append cannot open it.
    LockedFolder locked(path);
    if (!locked.ok())
        GTEST_SKIP() << "cannot make a file unwritable here: " << locked.reason().toStdString();
    EXPECT_THROW(FileFunctions::appendToCsv({{2.0}}, path), IOError);
    // The lock lasts until the end of the test, so this read happens while the file is still
    // unwritable.
    EXPECT_EQ(readAll(path), "h\r\n1.0\r\n");
}

// Appends equal blocks to a tiny file system until one fails, then requires the file to end
// exactly where the last successful append left it. This shows that a failing append takes back
// whatever part of its rows had reached the file.
TEST(CsvWriter, AFullDiskLeavesNoHalfRow) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=8k"), QStringLiteral("tmpfs"), mountPoint});
    // waitForFinished also returns false when the program cannot be started, so a system without
    // mount skips the test as well.
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    // Unmounts on every way out of the scope, an exception included. It is declared after dir and
    // therefore destroyed first, so the mount is gone before QTemporaryDir removes the folder
    // around it.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint};

    const QString path = mountPoint + QStringLiteral("/rows.csv");
    FileFunctions::saveToCsv({{QStringLiteral("header")}}, path);
    // One block is 100 rows of 40 characters plus CRLF, 4200 bytes. With the 8-byte header, one
    // block makes 4208 bytes and two would make 8408, more than the 8192 of the file system, so an
    // append can run out of space in the middle of its rows.
    CsvColumn big;
    for (int i = 0; i < 100; ++i)
        big.append(QString(40, QLatin1Char('x')));
    QByteArray expected = "header\r\n";
    bool failed = false;
    // The limit only keeps the loop finite: 200 blocks are 840000 bytes, far beyond the mounted
    // size.
    for (int i = 0; i < 200 && !failed; ++i) {
        try {
            FileFunctions::appendToCsv({big}, path);
            // Reached only when the append returned normally, so expected holds complete blocks
            // alone.
            expected += FileFunctions::csvText({big});
        } catch (const IOError&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed) << "the small file system never filled up";
    EXPECT_EQ(readAll(path), expected) << "the failed append left part of its rows behind";
}

// Python's csv module reads every cell back to the same text, and every number to the same double.
TEST(CsvWriter, PythonCsvReadsTheSameValues) {
    FILES_REQUIRE_PYTHON();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.csv"));
    // Chosen at the edges of the number form: negative zero, the smallest subnormal, the largest
    // magnitude, and pairs on both sides of the switch to an exponent (1e15 and 1e16, 0.0001 and
    // 0.00009999).
    const QVector<double> numbers{
        0.0,    -0.0, 0.1,    1.0 / 3.0,  6.02214076e23, 1e-300, 5e-324, -1.7976931348623157e308,
        1e15,   1e16, 0.0001, 0.00009999, kNan,          kInf,   -kInf,  2.5e-07,
        123.456};
    CsvColumn column;
    for (double d : numbers)
        column.append(d);
    // There must be as many texts as numbers, 17 of each, because columns of unequal length are
    // refused. The single letters fill up the count.
    CsvColumn texts;
    for (const char* t : {"plain", "a,b", "q\"uote", "[1, 2, 3]", "line\nbreak", " lead", "", "x", "50%", "y",
                          "z", "p", "q", "r", "s", "t", "u"})
        texts.append(QString::fromUtf8(t));
    FileFunctions::saveToCsv({{QStringLiteral("number")}, {QStringLiteral("text")}}, path);
    FileFunctions::appendToCsv({column, texts}, path);

    // newline='' leaves the line breaks inside quoted cells as they are in the file. Each number
    // goes through float and repr, so Python's own reading of the value is what comes back, and as
    // a string, which lets nan and inf pass through JSON.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
        "out = [[r[0], r[1]] for r in rows[:1]] + [[repr(float(r[0])), r[1]] for r in rows[1:]]\n"
        "print(json.dumps(out))\n");
    const QJsonArray rows = runPythonJson(script, {path}).array();
    // Fatal on a mismatch, because the loop below indexes the rows by position.
    ASSERT_EQ(rows.size(), numbers.size() + 1);
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("number"));
    for (int i = 0; i < numbers.size(); ++i) {
        const QJsonArray row = rows[i + 1].toArray();
        // Row 0 is the header, so number i sits in row i + 1. Comparing repr texts also tells -0.0
        // from 0.0 and lets nan match nan, which comparing doubles would not.
        EXPECT_EQ(row[0].toString(), TextForm::formatDoubleQ(numbers[i])) << "row " << i;
        EXPECT_EQ(row[1].toString(), std::get<QString>(texts[i])) << "row " << i;
    }
}

} // namespace
