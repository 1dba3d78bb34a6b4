// The pixel rules through quarvel-cli against quarvel-sim: a test that its stop level ends is a
// test that finished (exit 0, its lines printed, its record saying so), and a resumed test keeps
// its rules and the pixels they switched out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "models/SettingsDefaults.h"
#include "runs/RunRecord.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"

namespace {

// Runs lifetime tests with pixel rules through the runner against a simulated system and checks
// the printed lines, the run record, the data files and the commands the simulator received. One
// test lets a simulated pixel age until the stop level ends the run. The other writes the record
// and data files of a cut-off test by hand and resumes it, so record, rows and events have to
// agree with one another as a real run would leave them. The fixture's run() blocks until the
// runner ends and keeps its output for the checks; the simulator has to be started first, by the
// test itself.
QString cliPath() {
    return TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli"));
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure leaves only this helper;
// the calling test goes on.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Builds the row with the program's own formatting, so a file made here reads like one the program
// wrote. Only time and luminance vary; the illuminance takes the luminance's number.
QByteArray row(double time, double luminance) {
    return FileFunctions::csvText(DataFiles::lifetimeDataRow(PointRecord{{"time", time},
                                                                         {"voltage", 3.0},
                                                                         {"Current", 0.001},
                                                                         {"Illuminance", luminance},
                                                                         {"Luminance", luminance},
                                                                         {"White Count", 1.0},
                                                                         {"Current Efficiency", 1.0},
                                                                         {"Power Efficiency", 1.0}}));
}

class CliRules : public ::testing::Test {
protected:
    // Leaves the simulator stopped, since the two tests start it with different options.
    void SetUp() override {
        if (!QFile::exists(cliPath()) || !QFile::exists(SimulatorFixture::simulatorPath()))
            GTEST_SKIP() << "quarvel-cli or quarvel-sim not built";
    }
    // Runs quarvel-cli to its end; its exit status, its output in out_.
    int run(const QStringList& args) {
        // Each call replaces out_ and err_, so a test has to check them before its next run. A
        // crash gives -1.
        QProcess cli;
        cli.start(cliPath(), args);
        EXPECT_TRUE(cli.waitForFinished(180000));
        out_ = QString::fromLocal8Bit(cli.readAllStandardOutput());
        err_ = QString::fromLocal8Bit(cli.readAllStandardError());
        return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    }

    QTemporaryDir dir_;
    SimulatorFixture sim_;
    QString out_;
    QString err_;
};

TEST_F(CliRules, ATestItsStopLevelEndsHasFinishedAndSaysWhy) {
    // tau = 500 h / 60000 = 30 s of the test, so LT90 comes some 3 s in.
    writeText(dir_.filePath("ageing.ini"),
              "[all]\nlifetime_h = 500\nstretch = 1.0\nacceleration = 0\ndrift_v = 0\n");
    // Without noise and spread the luminance follows the ageing alone: 30 s · −ln(0.9) is about
    // 3.2 s to LT90, far ahead of the profile's duration of one hour.
    ASSERT_TRUE(sim_.start(
        {"--noise", "0", "--spread", "0", "--time-scale", "60000", "--config", dir_.filePath("ageing.ini")}))
        << sim_.lastError().toStdString();
    // The profile's empty address and missing directory are replaced by the command line. With an
    // interval of 0 the cycles follow one another at once, which gives several rows within the few
    // seconds to LT90.
    writeText(dir_.filePath("life.ini"),
              "[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 1\r\nosr = 0\r\n\r\n"
              "[LIFETIME]\r\nduration = 1.0\r\ninterval = 0.0\r\nhold_v = 3.5\r\n"
              "left_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n"
              "[DEVICE]\r\npixel_list = [5]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
              "[SAVE]\r\nauto_save = 1\r\ndirectory = /nonexistent\r\ndevice = Ruled\r\n\r\n"
              "[RULES]\r\nswitch_out = 1\r\nstop_at = 90\r\n\r\n");
    EXPECT_EQ(run({"lifetime", "--profile", dir_.filePath("life.ini"), "--address", sim_.address(),
                   "--directory", dir_.path()}),
              0)
        << out_.toStdString() << err_.toStdString();
    EXPECT_TRUE(out_.contains(QRegularExpression("Pixel 5 reached LT90 at \\d+\\.\\d h\n")))
        << out_.toStdString();

    const RunRecord record = RunRecord::read(dir_.filePath("Settings/Ruled Lifetime Run.json"));
    EXPECT_EQ(record.end_reason, RunRecord::Finished);
    EXPECT_FALSE(record.error.has_value());
    ASSERT_EQ(record.pixel_events.size(), 1);
    EXPECT_EQ(record.pixel_events[0].pixel, 5);
    EXPECT_EQ(record.pixel_events[0].reason, "reached LT90");
    EXPECT_EQ(record.settings.integer("RULES", "stop_at"), 90);
    // Its time is that of the file's last row, the third at or below the level.
    const QList<QByteArray> lines = TestSupport::fileLines(dir_.filePath("Ruled Pixel 5 Lifetime.csv"));
    // The header, a first row above the level and the three rows at or below it make at least five
    // lines.
    ASSERT_GE(lines.size(), 5);
    EXPECT_DOUBLE_EQ(lines.last().split(',').first().toDouble(), record.pixel_events[0].time);
    const QStringList commands = sim_.commands();
    // The output is disabled once in the whole run: the pixel's end is the test's end here, and
    // the two do not each send the command.
    EXPECT_EQ(commands.count("smu1 set enabled False"), 1);
    // The rules live in the profile and the record; the settings file keeps its nine rows.
    const QList<QByteArray> settingsRows =
        TestSupport::fileLines(dir_.filePath("Settings/Ruled Lifetime Settings.csv"));
    EXPECT_EQ(settingsRows.size(), 9);
    for (const QByteArray& line : settingsRows)
        EXPECT_FALSE(line.contains("stop") || line.contains("switch")) << line.toStdString();
}

TEST_F(CliRules, AResumedTestKeepsItsRulesAndItsSwitchedOutPixels) {
    ASSERT_TRUE(sim_.start({"--noise", "0"})) << sim_.lastError().toStdString();
    // A test of pixels 1 and 2, cut off 5 s in after its rules had switched pixel 2 out; it has
    // some 10 s left.
    QDir(dir_.path()).mkpath("Settings");
    // The duration is in hours, so 15 s is written as 15 / 3600. The stop level of 50 is far below
    // the rows' 100 and 99, so the resumed test ends by its duration and not by its rule.
    SettingsDict settings = SettingsDefaults::initialLifetime();
    settings.set("SYSTEM", "address", sim_.address());
    settings.set("LIFETIME", "duration", 15.0 / 3600.0);
    settings.set("LIFETIME", "hold_v", 3.0);
    settings.set("DEVICE", "pixel_list", QList<int>{1, 2});
    settings.set("SAVE", "directory", dir_.path());
    settings.set("SAVE", "device", "Cut");
    settings.set("RULES", "stop_at", 50);
    RunRecord record = RunRecord::begin(RunRecord::Kind::Lifetime, "quarvel-cli", settings);
    // Files and cycle counts stand in the order of pixel_list. The count of 2 per pixel has to
    // match the two rows written to each file below.
    record.data_files = QStringList{"Cut Pixel 1 Lifetime.csv", "Cut Pixel 2 Lifetime.csv"};
    record.cycles = {2, 2};
    record.time_origin = QDateTime::currentDateTime().addSecs(-5);
    // The event lies 2.0 s into a test that began 5 s ago, hence 3 s before now.
    record.pixel_events = {{2, "shorted", true, 2.0, QDateTime::currentDateTime().addSecs(-3), ""}};
    const QByteArray rows =
        FileFunctions::csvText(DataFiles::lifetimeDataHeader()) + row(0.0, 100) + row(2.0, 99);
    writeText(dir_.filePath(record.data_files[0]), rows);
    writeText(dir_.filePath(record.data_files[1]), rows);
    const QString recordPath = dir_.filePath("Settings/Cut Lifetime Run.json");
    record.write(recordPath);

    // Commands are counted from here on, so that they belong to the resume alone.
    const int mark = sim_.mark();
    EXPECT_EQ(run({"lifetime", "--resume", recordPath}), 0) << out_.toStdString() << err_.toStdString();
    EXPECT_TRUE(out_.contains("Measurement resumed")) << out_.toStdString();
    const QStringList commands = sim_.commands(mark);
    // Pins count from 0 and pixels from 1: pin 1 is the relay of pixel 2, which must stay open,
    // and pin 0 that of pixel 1, which goes on being measured.
    EXPECT_EQ(commands.count("smartio set value pin 1 True"), 0);
    EXPECT_GE(commands.count("smartio set value pin 0 True"), 2);
    // The switched-out pixel's file keeps its bytes, while that of pixel 1 grows past its header
    // and two old rows.
    EXPECT_EQ(TestSupport::fileBytes(dir_.filePath(record.data_files[1])), rows);
    EXPECT_GT(TestSupport::fileLines(dir_.filePath(record.data_files[0])).size(), 3);

    const RunRecord after = RunRecord::read(recordPath);
    EXPECT_EQ(after.end_reason, RunRecord::Finished);
    EXPECT_EQ(after.resumed.size(), 1);
    // The rules are read from the record, as the resume command line names nothing but the record.
    EXPECT_EQ(after.settings.integer("RULES", "stop_at"), 50);
    EXPECT_EQ(after.settings.integer("RULES", "switch_out"), 1);
    EXPECT_EQ(after.switchedOutPixels(), QList<int>{2});
}

} // namespace
