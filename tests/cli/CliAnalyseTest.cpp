// quarvel-cli analyse as a script runs it: JSON alone on standard output, the files it cannot read
// on standard error with their line, the others still analysed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

namespace {

// Checks the runner's analyse command on small CSV files written to a temporary folder. The
// fixture writes a whole sweep, the same sweep with one bad cell and a lifetime file cut off in
// its last row. The tests pass these paths to analyse(), which waits for the process to end and
// hands back its exit status and its two output streams apart, so that a message on the wrong
// stream shows. The expected figures follow by hand from the numbers in the two constants, so a
// change there has to be carried into the expectations.
struct Result {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Puts the command's name before the caller's arguments and blocks until the process ends. A
// runner that crashed yields -1, which cannot be mistaken for one of its own exit statuses.
Result analyse(const QStringList& args) {
    QProcess process;
    process.start(TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli")), QStringList{"analyse"} + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The file is closed as the function returns, so its bytes are on disk before the path reaches
// another process.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The luminance goes from 0.5 at 2.0 V to 1.5 at 3.0 V, so a straight line between the two rows
// crosses 1 cd/m² at 2.5 V.
const QByteArray kIvl = "V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n"
                        "2.0,0.001,0.0,0.5,0.0,5.0,1.0\r\n"
                        "3.0,0.002,0.0,1.5,0.0,7.5,2.0\r\n";
// From 200 to 170 cd/m² in 3600 s is a loss of 15 %. 95 % of 200 is 190, a third of the way down:
// 1200 s, or 0.333333 h. The last row has three of its eight cells and no line end.
const QByteArray kLifetime =
    "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n"
    "0.0,3.0,0.001,200.0,200.0,0.0,0.0,0.0\r\n"
    "3600.0,3.0,0.001,170.0,170.0,0.0,0.0,0.0\r\n"
    "7200.0,3.0,0.0";

class CliAnalyse : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli"))))
            GTEST_SKIP() << "quarvel-cli not built";
        ivl_ = write(dir_, "Dev Pixel 1.csv", kIvl);
        // "7.5" occurs once in the sweep, in the CE column of its third line counting the header,
        // which is where the error message has to point.
        bad_ = write(dir_, "Dev Pixel 2.csv", QByteArray(kIvl).replace("7.5", "7.5x"));
        life_ = write(dir_, "Dev Pixel 1 Lifetime (2).csv", kLifetime);
    }
    QTemporaryDir dir_;
    QString ivl_, bad_, life_;
};

TEST_F(CliAnalyse, JsonAloneOnStandardOutputAndTheUnreadableFileNamedOnStandardError) {
    const Result r = analyse({"--json", ivl_, bad_, life_});
    // One file that cannot be read makes the status 1, although the other two are analysed.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    const QJsonArray files = document.object().value("files").toArray();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.at(0).toObject().value("file").toString(), ivl_);
    EXPECT_DOUBLE_EQ(files.at(0).toObject().value("turn_on_v").toDouble(), 2.5);
    EXPECT_EQ(files.at(1).toObject().value("file").toString(), bad_);
    EXPECT_EQ(files.at(1).toObject().value("error").toString(),
              "line 3: the cell \"7.5x\" in column \"CE (cd/A)\" is not a number.");
    // The cut last row is left out: two rows, L0 200.
    const QJsonObject life = files.at(2).toObject();
    EXPECT_EQ(life.value("rows").toInt(), 2);
    EXPECT_EQ(life.value("device").toString(), "Dev");
    // The "(2)" in the file's name numbers the run and must not be read as the pixel.
    EXPECT_EQ(life.value("pixel").toInt(), 1);
    EXPECT_TRUE(r.err.contains(bad_ + ", line 3: the cell")) << r.err.toStdString();
    // A cut last row is told but is no failure: the next test passes the same file and gets status
    // 0.
    EXPECT_TRUE(r.err.contains(life_ + ", line 4: the line is cut short")) << r.err.toStdString();
}

TEST_F(CliAnalyse, TablesPerKindWithTheFilesAsGiven) {
    const Result r = analyse({life_, ivl_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split('\n');
    ASSERT_GE(lines.size(), 5) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("File")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("Turn-on (V)"));
    EXPECT_TRUE(lines[1].startsWith(ivl_));
    EXPECT_TRUE(lines[1].contains(" 2.5 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].contains("LT95 (h)")) << r.out.toStdString();
    EXPECT_TRUE(lines[4].startsWith(life_));
    // Two rows: LT95 read in a step of 15 % of L0, the rest withheld for want of a fit.
    EXPECT_TRUE(lines[4].contains("0.333333 h ~")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].contains("no fit")) << lines[4].toStdString();
    EXPECT_TRUE(r.out.contains("A projection is withheld when there is no fit")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("cut short"));

    // Lt 0.4 cd/m² turns the sweep on at its first row; L0 from two rows is 185 cd/m².
    const Result chosen = analyse({"--json", "--turn-on-luminance", "0.4", "--l0-rows", "2", ivl_, life_});
    const QJsonArray files = QJsonDocument::fromJson(chosen.out).object().value("files").toArray();
    ASSERT_EQ(files.size(), 2) << chosen.out.toStdString();
    EXPECT_EQ(files.at(0).toObject().value("turn_on_luminance").toDouble(), 0.4);
    EXPECT_EQ(files.at(0).toObject().value("turn_on_v").toDouble(), 2.0);
    // The mean of the two whole rows, (200 + 170) / 2; the cut third row has no part in it.
    EXPECT_EQ(files.at(1).toObject().value("l0").toDouble(), 185.0);
    EXPECT_EQ(files.at(1).toObject().value("l0_rows").toInt(), 2);

    // One of two options that need each other is a usage error: status 2 and an empty standard
    // output, even though the file itself can be read.
    const Result refused = analyse({"--acceleration", "1.5", ivl_});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains("Options --reference-luminance and --acceleration go together."));
}

} // namespace
