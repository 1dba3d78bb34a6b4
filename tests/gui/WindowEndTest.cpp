// The real program, started as a process on a lifetime run against the simulated test system, ended
// from outside as a service manager, a closed terminal, Ctrl+C and the desktop session's end do:
// the run stops at once, switches the instrument off, every cycle it measured is a whole row on
// disk, and the program is gone within its bound without asking anything.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
void writeLifetimeProfile(const QString& data) {
    const QString path = FileFunctions::profileFile(FileFunctions::lifetimeProfilePath(), "Last Used");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[SYSTEM]\r\naddress = \r\nled_i_range = 1\r\nlux_range = 1\r\nosr = 0\r\n\r\n"
                              "[LIFETIME]\r\nduration = 1.0\r\ninterval = 0.0\r\nhold_v = 3.0\r\n"
                              "left_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n"
                              "[DEVICE]\r\npixel_list = [2]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
                              "[SAVE]\r\nauto_save = 1\r\ndirectory = %1\r\ndevice = End\r\n\r\n")
                   .arg(data)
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

} // namespace
