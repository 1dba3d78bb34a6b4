// The real program, started as a process on a lifetime run against the simulated test system, ended
// from outside as a service manager, a closed terminal, Ctrl+C and the desktop session's end do:
// the run stops at once, switches the instrument off, every cycle it measured is a whole row on
// disk, and the program is gone within its bound without asking anything.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "gui/MainWindow.h"
#include "models/EngineTimings.h"
#include "runs/RunRecord.h"
#include "util/FileFunctions.h"

using namespace std::chrono_literals;

namespace {

QString programPath() {
    return TestSupport::binaryPath(QStringLiteral("tests/gui/window_program"));
}

using TestSupport::fileLines;

// The lifetime tab's "Last Used" profile: pixel 2 held at 3 V, measured back to back for an hour on
// the 200 mA range (a fixed range: one one-shot per point, so the wire tells the cycles apart),
// every cycle appended to files in `data`.
void writeLifetimeProfile(const QString& data, const QString& label = QStringLiteral("End")) {
    const QString path = FileFunctions::profileFile(FileFunctions::lifetimeProfilePath(), "Last Used");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[SYSTEM]\r\naddress = \r\nled_i_range = 1\r\nlux_range = 1\r\nosr = 0\r\n\r\n"
                              "[LIFETIME]\r\nduration = 1.0\r\ninterval = 0.0\r\nhold_v = 3.0\r\n"
                              "left_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n"
                              "[DEVICE]\r\npixel_list = [2]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
                              "[SAVE]\r\nauto_save = 1\r\ndirectory = %1\r\ndevice = %2\r\n\r\n")
                   .arg(data, label)
                   .toUtf8());
}

struct EndCase {
    const char* name;
    int signal; // 0: the desktop session's quit
    int status;
    const char* logged; // the reason the log gives
};

class WindowEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(WindowEnd, StopsSwitchesOffWritesEveryCycleAndLeavesWithinTheBound) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(QFile::exists(programPath())) << programPath().toStdString();
    SimulatorFixture sim;
    SimulatorFixture::Options options;
    options.discovery = true; // the program finds its system as a user's would
    options.args = QStringList{"--noise", "0"};
    ASSERT_TRUE(sim.start(options)) << sim.lastError().toStdString();

    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString temp = dir.filePath("tmp");
    QDir().mkpath(data);
    QDir().mkpath(temp);
    writeLifetimeProfile(data);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program's log lands here; its window state in a settings store of its own.
    environment.insert("TMPDIR", temp);
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));

    QProcess program;
    program.setProcessEnvironment(environment);
    QByteArray out;
    QObject::connect(&program, &QProcess::readyReadStandardOutput,
                     [&] { out += program.readAllStandardOutput(); });
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programPath(), QStringList{});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(TestSupport::waitFor([&] { return out.contains("measuring"); }, 60s)) << out.toStdString();

    const QString file = QDir(data).filePath("End Pixel 2 Lifetime.csv");
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 4; }, 60s));
    QElapsedTimer clock;
    clock.start();
    if (c.signal != 0)
        ::kill(static_cast<pid_t>(program.processId()), c.signal);
    else
        program.write("quit\n");
    ASSERT_TRUE(TestSupport::waitFor([&] { return program.state() == QProcess::NotRunning; },
                                     MainWindow::END_BOUND + 30s));
    const qint64 gone = clock.elapsed();
    std::printf("[ %-8s ] program gone %lld ms after the request\n", c.name, static_cast<long long>(gone));
    EXPECT_LE(gone, std::chrono::milliseconds(MainWindow::END_BOUND).count());
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.status);

    // On the wire: the last cycle's point (one-shot and light reading), then at once the whole
    // switch-off sequence, and nothing after it.
    const QStringList commands = sim.commands();
    const int switchOff = commands.lastIndexOf("smu1 set voltage 0");
    ASSERT_GE(switchOff, 0) << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.size() - switchOff, EngineTimings::kSwitchOff.commands)
        << commands.mid(switchOff).join(" | ").toStdString();
    EXPECT_EQ(commands.value(switchOff + 1), "smu1 set enabled False");
    int lastPoint = -1;
    int points = 0;
    for (int i = 0; i < commands.size(); ++i)
        if (commands[i].startsWith("smu1 oneshot")) {
            lastPoint = i;
            ++points;
        }
    EXPECT_EQ(switchOff - lastPoint, 1 + EngineTimings::kLightReading.commands)
        << commands.mid(lastPoint, switchOff - lastPoint).join(" | ").toStdString();

    // Every cycle measured is a whole row.
    const QList<QByteArray> rows = fileLines(file);
    EXPECT_EQ(rows.size() - 1, points);
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].chopped(1).split(',').size(), 8) << rows[i].toStdString();

    // The run's record tells it as stopped, as "Abort" would, with every row counted.
    const QJsonObject record =
        QJsonDocument::fromJson(TestSupport::fileBytes(QDir(data).filePath("Settings/End Lifetime Run.json")))
            .object();
    EXPECT_EQ(record.value("end_reason").toString(), RunRecord::Stopped);
    const QJsonObject counted = record.value("cycles").toObject();
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted.begin().value().toInt(), points);

    const QString log = QString::fromUtf8(TestSupport::fileBytes(QDir(temp).filePath("Zelvan Quarvel.log")));
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged) + ": the program ends without asking"))
        << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Every row delivered is written; the program ends with status %1").arg(c.status)))
        << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, WindowEnd,
                         ::testing::Values(EndCase{"SIGTERM", SIGTERM, 143, "SIGTERM received"},
                                           EndCase{"SIGHUP", SIGHUP, 129, "SIGHUP received"},
                                           EndCase{"SIGINT", SIGINT, 130, "Ctrl+C (SIGINT) received"},
                                           EndCase{"session", 0, 0, "The session ends the program"}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

// The program as a process in a sandbox of its own (log, window state), its output collected.
class Program {
public:
    explicit Program(const QString& root) : root_(root) {
        QDir().mkpath(temp());
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("TMPDIR", temp());
        environment_.insert("XDG_CONFIG_HOME", QDir(root_).filePath("config"));
    }
    ~Program() { stop(); }
    void setEnvironment(const QString& name, const QString& value) { environment_.insert(name, value); }
    void start(const QStringList& args = {}) { startProgram(programPath(), args); }
    void startProgram(const QString& path, const QStringList& args) {
        out_.clear();
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(environment_);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(process_.get(), &QProcess::readyReadStandardOutput,
                         [this] { out_ += process_->readAllStandardOutput(); });
        process_->start(path, args);
        ASSERT_TRUE(process_->waitForStarted(10000));
    }
    bool said(const char* line, std::chrono::milliseconds deadline = 60s) {
        return TestSupport::waitFor([&] { return out_.contains(line); }, deadline);
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process_->processId()), number); }
    void write(const char* line) { process_->write(line); }
    // Waits until it is gone; returns how long that took, -1 when it is not gone in time.
    qint64 gone(std::chrono::milliseconds deadline) {
        QElapsedTimer clock;
        clock.start();
        if (!TestSupport::waitFor([&] { return process_->state() == QProcess::NotRunning; }, deadline))
            return -1;
        return clock.elapsed();
    }
    int exitCode() const {
        return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    }
    void stop() {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(10000);
        }
    }
    QString log() const {
        return QString::fromUtf8(TestSupport::fileBytes(QDir(temp()).filePath("Zelvan Quarvel.log")));
    }
    std::string output() const { return out_.toStdString() + "\n--- log:\n" + log().toStdString(); }

private:
    QString temp() const { return QDir(root_).filePath("tmp"); }
    QString root_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> process_;
    QByteArray out_;
};

int oneShots(const QStringList& commands) {
    return int(commands.filter(QRegularExpression("^smu1 oneshot")).size());
}

class WindowEndOf : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(programPath())) << programPath().toStdString();
        SimulatorFixture::Options options;
        options.discovery = true;
        options.args = QStringList{"--noise", "0"};
        ASSERT_TRUE(sim_.start(options)) << sim_.lastError().toStdString();
        data_ = dir_.filePath("data");
        QDir().mkpath(data_);
    }
    SimulatorFixture sim_;
    QTemporaryDir dir_;
    QString data_;
};

// SIGTERM right after "Resume", while a long test's rows are still read back: the device the cut-off
// run left powered is switched off and never driven again, within the bound.
TEST_F(WindowEndOf, AResumedTestStoppedWhileItsRowsAreReadBack) {
    writeLifetimeProfile(data_, "Back");
    const QString file = QDir(data_).filePath("Back Pixel 2 Lifetime.csv");
    Program program(dir_.path());
    program.start();
    ASSERT_TRUE(program.said("measuring")) << program.output();
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 60s));
    program.signal(SIGKILL); // cut off, as a crash would
    ASSERT_GE(program.gone(30s), 0);
    {
        QByteArray rows;
        for (int r = 0; r < 300000; ++r)
            rows += "0.001,3.0,0.0001,12.5,100,400,10,9\r\n";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(rows);
    }
    const int rows = fileLines(file).size() - 1;

    const int mark = sim_.mark();
    program.start({"resume"});
    ASSERT_TRUE(program.said("resumed")) << program.output();
    program.signal(SIGTERM);
    const qint64 gone = program.gone(MainWindow::END_BOUND + 30s);
    ASSERT_GE(gone, 0) << program.output();
    EXPECT_LE(gone, std::chrono::milliseconds(MainWindow::END_BOUND).count());
    EXPECT_EQ(program.exitCode(), 143) << program.output();
    const QStringList commands = sim_.commands(mark);
    const int off = commands.lastIndexOf("smu1 set voltage 0");
    ASSERT_GE(off, 0) << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.value(off + 1), "smu1 set enabled False");
    EXPECT_EQ(commands.filter("smu1 set enabled 1").size(), 0) << commands.join(" | ").toStdString();
    EXPECT_EQ(oneShots(commands), 0) << commands.join(" | ").toStdString();
    EXPECT_FALSE(program.log().contains("Measurement resumed")) << program.output();
    const RunRecord record = RunRecord::read(QDir(data_).filePath("Settings/Back Lifetime Run.json"));
    EXPECT_EQ(record.end_reason, RunRecord::Stopped);
    EXPECT_EQ(record.cycles, QList<int>{rows});
}

// The same run through the window and through quarvel-cli, with a data file that refuses every row
// from some cycle on: both records end after the last row, as "stopped" by SIGTERM, counting only
// the rows the file took and naming the rows given up.
TEST_F(WindowEndOf, TheWindowAndTheRunnerKeepTheSameRecordOfTheSameRun) {
    const QString cli = TestSupport::binaryPath("cli/quarvel-cli");
    ASSERT_TRUE(QFile::exists(cli)) << cli.toStdString();
    QList<RunRecord> records;
    QList<int> kept;
    for (const bool window : {true, false}) {
        const QString folder = QDir(data_).filePath(window ? "window" : "cli");
        QDir().mkpath(folder);
        writeLifetimeProfile(folder, "Same");
        const QString file = QDir(folder).filePath("Same Pixel 2 Lifetime.csv");
        Program program(dir_.path());
        if (window) {
            program.start();
            ASSERT_TRUE(program.said("measuring")) << program.output();
        } else {
            program.startProgram(
                cli, {"lifetime", "--profile",
                      FileFunctions::profileFile(FileFunctions::lifetimeProfilePath(), "Last Used"),
                      "--address", sim_.address()});
        }
        ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 60s))
            << program.output();
        // The file goes away at once; a folder in its place refuses every later row.
        const QString away = file + ".away";
        ASSERT_TRUE(QFile::rename(file, away));
        ASSERT_TRUE(QDir().mkpath(file));
        kept << int(fileLines(away).size()) - 1;
        const int mark = sim_.mark();
        ASSERT_TRUE(TestSupport::waitFor([&] { return oneShots(sim_.commands(mark)) >= 2; }, 60s));
        program.signal(SIGTERM);
        ASSERT_GE(program.gone(MainWindow::END_BOUND + 30s), 0) << program.output();
        records << RunRecord::read(QDir(folder).filePath("Settings/Same Lifetime Run.json"));
    }
    for (int i = 0; i < records.size(); ++i) {
        const RunRecord& r = records[i];
        SCOPED_TRACE(r.program.toStdString());
        EXPECT_EQ(r.end_reason, RunRecord::Stopped);
        EXPECT_TRUE(r.ended.has_value());
        EXPECT_EQ(r.cycles, QList<int>{kept[i]});
        ASSERT_TRUE(r.error.has_value());
        EXPECT_TRUE(
            QRegularExpression("^[1-9][0-9]* row\\(s\\) could not be saved\\.$").match(*r.error).hasMatch())
            << r.error->toStdString();
        EXPECT_TRUE(r.time_origin.has_value());
        EXPECT_EQ(r.data_files, QStringList{"Same Pixel 2 Lifetime.csv"});
    }
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].program, "quarvel");
    EXPECT_EQ(records[1].program, "quarvel-cli");
    for (const char* key : {"duration", "interval", "hold_v"})
        EXPECT_EQ(records[0].settings.real("LIFETIME", key), records[1].settings.real("LIFETIME", key))
            << key;
    EXPECT_EQ(records[0].settings.intList("DEVICE", "pixel_list"),
              records[1].settings.intList("DEVICE", "pixel_list"));
}

// The sync of a data file never returns (a hung network folder; a preloaded library holds the system
// call): a signal and a confirmed close still end the program within the bound, the instrument
// switched off, with status 1 and the log naming what was not written.
struct StallCase {
    const char* name;
    int signal; // 0: the window closed by its user, "Yes" to "Close?"
};

class WindowEndStalled : public WindowEndOf, public ::testing::WithParamInterface<StallCase> {};

TEST_P(WindowEndStalled, AWriterStuckOnTheDiskDoesNotHoldTheEndPastItsBound) {
    const StallCase& c = GetParam();
    const QString stall = TestSupport::binaryPath("tests/support/libquarvel_stalling_sync.so");
    ASSERT_TRUE(QFile::exists(stall)) << stall.toStdString();
    writeLifetimeProfile(data_, "Stall");
    const QString file = QDir(data_).filePath("Stall Pixel 2 Lifetime.csv");
    const QString trigger = dir_.filePath("stall");
    Program program(dir_.path());
    program.setEnvironment("LD_PRELOAD", stall);
    program.setEnvironment("QUARVEL_STALL_SYNC_NAME", "Stall Pixel 2 Lifetime.csv");
    program.setEnvironment("QUARVEL_STALL_SYNC_TRIGGER", trigger);
    program.setEnvironment("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0");
    program.start();
    ASSERT_TRUE(program.said("measuring")) << program.output();
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 60s));
    QFile(trigger).open(QIODevice::WriteOnly);
    const int mark = sim_.mark();
    // The next cycle's row blocks the writer in its sync.
    const int rows = fileLines(file).size();
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() > rows; }, 60s));
    ASSERT_TRUE(TestSupport::waitFor([&] { return oneShots(sim_.commands(mark)) >= 2; }, 60s));
    if (c.signal != 0)
        program.signal(c.signal);
    else
        program.write("close\n");
    const qint64 gone = program.gone(MainWindow::END_BOUND + 30s);
    std::printf("[ %-8s ] program gone %lld ms after the request\n", c.name, static_cast<long long>(gone));
    ASSERT_GE(gone, 0) << program.output();
    EXPECT_LE(gone, std::chrono::milliseconds(MainWindow::END_BOUND).count());
    EXPECT_EQ(program.exitCode(), 1) << program.output();
    const QStringList commands = sim_.commands(mark);
    const int off = commands.lastIndexOf("smu1 set voltage 0");
    ASSERT_GE(off, 0) << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.value(off + 1), "smu1 set enabled False");
    const QString log = program.log();
    EXPECT_TRUE(log.contains("Not written before the program ended: ")) << program.output();
    EXPECT_TRUE(log.contains("a cycle's rows for Stall Pixel 2 Lifetime.csv")) << program.output();
}

INSTANTIATE_TEST_SUITE_P(SignalAndClose, WindowEndStalled,
                         ::testing::Values(StallCase{"SIGTERM", SIGTERM}, StallCase{"close", 0}),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
