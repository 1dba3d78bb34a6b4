// quarvel-cli against the simulated test system: the files it writes, stopping on Ctrl+C and
// SIGTERM, a simulator that goes away mid-run, and refused starts.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "QuarvelVersion.h"
#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "runs/RunPointer.h"
#include "runs/RunRecord.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"

namespace {

using namespace std::chrono_literals;

// Runs the built runner as a separate process against a simulated test system and checks what a
// user would find afterwards: exit status, messages, data files, run records and the commands the
// instrument received. A typical test writes a profile, starts a Cli on it, waits for a message or
// for rows in a file, then sends a signal or disturbs the simulator or the folder. A mark taken
// just before that step limits the later command checks to what followed it. Resume tests first
// kill a runner, often alter what it left behind, and start a second one on its record.
QString cliPath() {
    return TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli"));
}

using TestSupport::fileLines;

// Truncate drops what the file held, so a shorter text leaves no tail of the old one. ASSERT_TRUE
// needs the void return type.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A characterisation or lifetime profile as the application writes it.
QString writeProfile(const QString& folder, const QString& middle, const QString& pixels) {
    // The name is fixed, so a second call with the same folder overwrites the first profile. A
    // test that needs two at once has to copy one away first.
    const QString path = folder + QStringLiteral("/profile.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The empty address and the directory that does not exist make a run depend on the command
    // line's values: if an option were ignored, the start would fail. The pixel list is filled
    // into the last piece alone, so a percent sign in the middle section stays as it is.
    const QString text =
        QStringLiteral("[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 0\r\nosr = 0\r\n\r\n") +
        middle +
        QStringLiteral(
            "[DEVICE]\r\npixel_list = %1\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
            "[SAVE]\r\nauto_save = 1\r\ndirectory = /nonexistent\r\ndevice = Profile Label\r\n\r\n")
            .arg(pixels);
    file.write(text.toUtf8());
    return path;
}

// With hysteresis off a sweep has (end − start) / step + 1 points: 0.0 to 2.0 V by 0.5 V gives 5,
// and a file of 6 lines with its header. The row counts in the tests are worked out this way.
QString ivlSection(const char* start, const char* end, const char* inc) {
    return QStringLiteral(
               "[IVL]\r\nmeas_light = 1\r\nstart_v = %1\r\nend_v = %2\r\ninc_v = %3\r\nsettle_time = 0.0\r\n"
               "hysteresis = 0\r\n\r\n")
        .arg(QString::fromLatin1(start), QString::fromLatin1(end), QString::fromLatin1(inc));
}

// The duration is in hours. "1.0" outlasts the deadlines used here, so such a test ends by a
// signal or a fault and not by itself. An interval of 0 runs the cycles one after another, which
// keeps the waits for rows short.
QString lifetimeSection(const char* durationHours) {
    return QStringLiteral("[LIFETIME]\r\nduration = %1\r\ninterval = 0.0\r\nhold_v = 3.0\r\n"
                          "left_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n")
        .arg(QString::fromLatin1(durationHours));
}

// One quarvel-cli process with its output collected as it arrives.
class Cli {
public:
    // The two handlers are connected before the process starts, so its first output is collected
    // too. They run as events are processed during a wait; out() and err() hold what has arrived
    // up to then.
    explicit Cli(const QStringList& args, const QProcessEnvironment& environment = {}) {
        // An empty environment means the child inherits that of the test process, including
        // variables set by qputenv().
        if (!environment.isEmpty())
            process_.setProcessEnvironment(environment);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { out_ += process_.readAllStandardOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err_ += process_.readAllStandardError(); });
        process_.start(cliPath(), args);
    }
    // A failed ASSERT leaves the test while the runner may still be at work; it is killed here so
    // that it does not run on into the next test. The wait belongs in this body because the output
    // handlers write to out_ and err_, which are destroyed before process_.
    ~Cli() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Tells only that the process is gone within the deadline, not how it ended; the tests check
    // exitCode() after it.
    bool finish(std::chrono::milliseconds deadline = 120s) {
        return TestSupport::waitFor([this] { return process_.state() == QProcess::NotRunning; }, deadline);
    }
    // Call this only while the process runs. processId() is 0 otherwise, and kill() takes 0 as the
    // caller's whole process group, which includes the test program itself.
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    // A process ended by a signal gives -1. A runner that catches the signal and stops in order
    // exits with 128 plus its number instead: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    qint64 processId() const { return process_.processId(); }
    QString out() const { return QString::fromLocal8Bit(out_); }
    QString err() const { return QString::fromLocal8Bit(err_); }
    QString all() const { return out() + err(); }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

class CliRun : public ::testing::Test {
protected:
    // Each test gets a fresh simulator and temporary folder. The data folder is a subfolder of its
    // own, so profiles and plots beside it do not show up when a test lists it.
    void SetUp() override {
        if (!QFile::exists(cliPath()) || !QFile::exists(SimulatorFixture::simulatorPath()))
            GTEST_SKIP() << "quarvel-cli or quarvel-sim not built";
        ASSERT_TRUE(sim_.start(QStringList{QStringLiteral("--noise"), QStringLiteral("0")}))
            << sim_.lastError().toStdString();
        data_ = dir_.filePath(QStringLiteral("data"));
        QDir().mkpath(data_);
    }
    // Gives the options whose values replace those of the profile. Some tests swap one value
    // afterwards by searching the list for it, so address and folder have to stay elements of
    // their own.
    QStringList args(const char* command, const QString& profile, const QString& device) const {
        return {QString::fromLatin1(command),
                QStringLiteral("--profile"),
                profile,
                QStringLiteral("--address"),
                sim_.address(),
                QStringLiteral("--directory"),
                data_,
                QStringLiteral("--device"),
                device};
    }
    // A lifetime test on the label cut off (SIGKILL) once its file holds `rows` rows; its record.
    QString killedTest(const QString& label, int rows) {
        // The folder and label decide the file's name, which is known before the runner starts.
        // The wait asks for one line more than `rows` because of the header.
        const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]"));
        const QString file = data_ + QStringLiteral("/%1 Pixel 1 Lifetime.csv").arg(label);
        Cli cli(args("lifetime", profile, label));
        EXPECT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= rows + 1; }, 120s))
            << cli.all().toStdString();
        // SIGKILL cannot be caught: the runner neither switches off nor closes its record, which
        // is the state a resume has to start from.
        cli.signal(SIGKILL);
        EXPECT_TRUE(cli.finish(30s));
        return data_ + QStringLiteral("/Settings/%1 Lifetime Run.json").arg(label);
    }
    // Whether the switch-off sequence ran after the mark: output to 0 V, then disabled.
    bool switchedOffAfter(int mark) const {
        // Looks for the last 0 V command and then for a disable behind it. Taking the last one
        // keeps an earlier 0 V from counting when it was followed by more work. A missing command
        // gives -1 and so false.
        const QStringList cmds = sim_.commands(mark);
        const int zero = cmds.lastIndexOf(QStringLiteral("smu1 set voltage 0"));
        return zero >= 0 && cmds.indexOf(QStringLiteral("smu1 set enabled False"), zero) > zero;
    }

    SimulatorFixture sim_;
    QTemporaryDir dir_;
    QString data_;
};

TEST_F(CliRun, IvlSweepWritesTheApplicationsFilesAndNumbersTheNextRun) {
    const QString profile =
        writeProfile(dir_.path(), ivlSection("0.0", "2.0", "0.5"), QStringLiteral("[1, 2]"));
    {
        // The label holds a dot, which must not be cut off as a file extension. The block ends
        // this runner before the next one uses the same label.
        Cli cli(args("ivl", profile, QStringLiteral("Dev.A")));
        ASSERT_TRUE(cli.finish()) << cli.all().toStdString();
        ASSERT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
        EXPECT_TRUE(cli.out().contains(QRegularExpression(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  Measuring pixel 1$"),
            QRegularExpression::MultilineOption)))
            << cli.out().toStdString();
        EXPECT_TRUE(cli.out().contains(QStringLiteral("Data saved to ") + data_));
    }
    for (int pixel : {1, 2}) {
        const QList<QByteArray> rows = fileLines(data_ + QStringLiteral("/Dev.A Pixel %1.csv").arg(pixel));
        // Five voltages and the header.
        ASSERT_EQ(rows.size(), 6) << "pixel " << pixel;
        EXPECT_EQ(rows[0],
                  "V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r");
        const QStringList volts{"0.0", "0.5", "1.0", "1.5", "2.0"};
        for (int i = 0; i < 5; ++i) {
            // The lines were split at the line feed, so the carriage return is still there and has
            // to go before the last cell is read. Row i + 1 skips the header.
            const QList<QByteArray> cells = rows[i + 1].chopped(1).split(',');
            ASSERT_EQ(cells.size(), 7) << rows[i + 1].toStdString();
            EXPECT_EQ(QString::fromLatin1(cells[0]), volts[i]);
            // The efficiencies are per ampere and per watt, so near 0 V they may have no finite
            // value. Those spellings are allowed, other text is not.
            for (const QByteArray& cell : cells) {
                bool ok = false;
                cell.toDouble(&ok);
                EXPECT_TRUE(ok || cell == "nan" || cell == "inf" || cell == "-inf") << cell.toStdString();
            }
        }
    }
    // The table holds values and not the profile's own numbers: lux_range = 0 appears as 1 and osr
    // = 0 as 128. The pixel list is quoted because its comma would otherwise split the cell.
    EXPECT_EQ(
        TestSupport::fileBytes(data_ + QStringLiteral("/Settings/Dev.A IVL Settings.csv")),
        "Current Range,0\r\nLux Range,1\r\nSampling Rate,128\r\nPixels to Measure,\"[1, 2]\"\r\n"
        "Pixel Area (cm^2),1.0\r\nInverted Device,False\r\nMeasure Light,True\r\nStart Voltage (V),0.0\r\n"
        "End Voltage (V),2.0\r\nVoltage Increment (V),0.5\r\nSettle Time (s),0.0\r\nHysteresis "
        "I-V,False\r\n");

    // A second, shorter run on pixel 1 alone numbers its files; pixel 2's name stays free of it.
    const QString shortProfile =
        writeProfile(dir_.path(), ivlSection("0.0", "0.5", "0.5"), QStringLiteral("[1]"));
    // The number is given for each file name by itself: pixel 1 and the settings already have a
    // file under this label and get "(2)". The new data file has 3 lines, the header and the
    // points at 0.0 and 0.5 V.
    Cli again(args("ivl", shortProfile, QStringLiteral("Dev.A")));
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.exitCode(), 0) << again.all().toStdString();
    EXPECT_EQ(fileLines(data_ + QStringLiteral("/Dev.A Pixel 1 (2).csv")).size(), 3);
    EXPECT_TRUE(QFile::exists(data_ + QStringLiteral("/Settings/Dev.A IVL Settings (2).csv")));
    EXPECT_FALSE(QFile::exists(data_ + QStringLiteral("/Dev.A Pixel 2 (2).csv")));
}

// The runner tells a clipping light sensor on standard error, as the window does in red, once.
TEST_F(CliRun, ASaturatedLightSensorIsToldOnStandardErrorOnce) {
    // Three points, 5.0, 5.4 and 5.8 V, bright enough for the sensor to reach its full scale on
    // the way.
    const QString profile = writeProfile(dir_.path(), ivlSection("5.0", "5.8", "0.4"), QStringLiteral("[1]"));
    // writeProfile() has no parameter for the light range, so the finished file is edited.
    QByteArray text = TestSupport::fileBytes(profile);
    text.replace("lux_range = 0", "lux_range = 1"); // "5000 lx": full scale at 7549.632 lx
    writeBytes(profile, text);
    Cli cli(args("ivl", profile, QStringLiteral("Bright")));
    ASSERT_TRUE(cli.finish()) << cli.all().toStdString();
    ASSERT_EQ(cli.exitCode(), 0) << cli.all().toStdString();

    const QList<QByteArray> rows = fileLines(data_ + QStringLiteral("/Bright Pixel 1.csv"));
    ASSERT_EQ(rows.size(), 4);
    // The expected voltage is taken from the data: the first row whose illuminance is the full
    // scale. Four significant digits without trailing zeros match the message, so 5.4 stays "5.4"
    // and 5.0 would read "5".
    QString from;
    for (int i = 1; i < rows.size() && from.isEmpty(); ++i)
        if (rows[i].split(',').value(2) == "7549.632")
            from = QString::number(rows[i].split(',').value(0).toDouble(), 'g', 4);
    ASSERT_FALSE(from.isEmpty()) << rows.join('\n').toStdString();
    const QString line =
        QStringLiteral("Pixel 1: light sensor saturated from %1 V; choose a larger illuminance range")
            .arg(from);
    // One message, even if later points of the sweep are saturated as well.
    EXPECT_EQ(cli.err().count(line), 1) << cli.err().toStdString();
    EXPECT_FALSE(cli.out().contains(QStringLiteral("saturated"))) << cli.out().toStdString();
}

TEST_F(CliRun, PixelsNineToTwelveOfATwelvePixelRiserRun) {
    // The first and last of the pixels beyond eight; the gap between them shows that the list is
    // taken as single pixels and not as a range.
    const QString profile =
        writeProfile(dir_.path(), ivlSection("0.0", "1.0", "0.5"), QStringLiteral("[9, 12]"));
    const int mark = sim_.mark();
    Cli cli(args("ivl", profile, QStringLiteral("Twelve")));
    ASSERT_TRUE(cli.finish()) << cli.all().toStdString();
    ASSERT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
    for (int pixel : {9, 12})
        EXPECT_EQ(fileLines(data_ + QStringLiteral("/Twelve Pixel %1.csv").arg(pixel)).size(), 4)
            << "pixel " << pixel;
    // The board switched the two pixels' relays (pins 8 and 11).
    const QStringList cmds = sim_.commands(mark);
    for (const char* on : {"smartio set value pin 8 True", "smartio set value pin 11 True"})
        EXPECT_TRUE(cmds.contains(QString::fromLatin1(on))) << on << "\n" << cmds.join('\n').toStdString();
}

TEST_F(CliRun, CtrlCDuringASweepSwitchesOffAndSavesWhatWasMeasured) {
    const QString profile =
        writeProfile(dir_.path(), ivlSection("0.0", "3.0", "0.25"), QStringLiteral("[1, 2, 3]"));
    // Taken before the start, so the command check at the end covers the whole run.
    const int mark = sim_.mark();
    Cli cli(args("ivl", profile, QStringLiteral("Stop")));
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return cli.out().contains(QStringLiteral("Measuring pixel 2")); }, 120s))
        << cli.all().toStdString();
    // The runner has already announced pixel 2, so measurements counted from this mark are not
    // those of pixel 1.
    const int pixelTwo = sim_.mark();
    // A few points of pixel 2 are in.
    ASSERT_TRUE(sim_.waitForLog(
        [&](const QList<SimLogEntry>& log) {
            int points = 0;
            for (int i = pixelTwo; i < log.size(); ++i)
                points += log[i].kind == QLatin1String("cmd") &&
                          log[i].text.startsWith(QLatin1String("smu1 oneshot"));
            return points >= 3;
        },
        60s));
    cli.signal(SIGINT);
    ASSERT_TRUE(cli.finish(60s));
    // 128 + 2, the number of SIGINT.
    EXPECT_EQ(cli.exitCode(), 130) << cli.all().toStdString();
    EXPECT_TRUE(cli.out().contains(QStringLiteral("Ctrl+C (SIGINT) received"))) << cli.out().toStdString();
    // The count of 2 includes the pixel that was broken off.
    EXPECT_TRUE(
        cli.out().contains(QStringLiteral("Measurement stopped; saving the 2 pixel(s) measured so far")))
        << cli.out().toStdString();
    // Checked from the mark within pixel 2, so that commands sent while changing over from pixel 1
    // cannot pass for the switch-off.
    EXPECT_TRUE(switchedOffAfter(pixelTwo));
    // 0.0 to 3.0 V by 0.25 V is 13 points, 14 lines with the header. The partial file has to lie
    // strictly between a lone header and this count.
    EXPECT_EQ(fileLines(data_ + QStringLiteral("/Stop Pixel 1.csv")).size(), 14);
    const int partial = fileLines(data_ + QStringLiteral("/Stop Pixel 2.csv")).size();
    EXPECT_GT(partial, 1);
    EXPECT_LT(partial, 14);
    EXPECT_FALSE(QFile::exists(data_ + QStringLiteral("/Stop Pixel 3.csv")));
    EXPECT_TRUE(QFile::exists(data_ + QStringLiteral("/Settings/Stop IVL Settings.csv")));
    EXPECT_FALSE(sim_.commands(mark).isEmpty());
}

TEST_F(CliRun, LifetimeAppendsARowPerCycleAndStopsCleanlyOnSigterm) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[2]"));
    Cli cli(args("lifetime", profile, QStringLiteral("Life")));
    const QString file = data_ + QStringLiteral("/Life Pixel 2 Lifetime.csv");
    // The header and three cycles.
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 4; }, 120s))
        << cli.all().toStdString();
    // Taken before the signal, so the switch-off found later has to be an answer to it.
    const int mark = sim_.mark();
    cli.signal(SIGTERM);
    ASSERT_TRUE(cli.finish(60s));
    EXPECT_EQ(cli.exitCode(), 143) << cli.all().toStdString();
    EXPECT_TRUE(switchedOffAfter(mark));

    const QList<QByteArray> rows = fileLines(file);
    EXPECT_EQ(rows[0],
              "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r");
    // The number of cycles the runner reports has to equal the rows in the file. A cycle under way
    // when the signal came is thus either written and counted, or neither.
    const QRegularExpression cycles(QStringLiteral("Measurement stopped after (\\d+) cycle"));
    const auto match = cycles.match(cli.out());
    ASSERT_TRUE(match.hasMatch()) << cli.out().toStdString();
    EXPECT_EQ(rows.size() - 1, match.captured(1).toInt());
    // Below the first possible time, so that a first row at 0 s passes the strict comparison.
    double previous = -1;
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> cells = rows[i].chopped(1).split(',');
        ASSERT_EQ(cells.size(), 8) << rows[i].toStdString();
        const double time = cells[0].toDouble();
        EXPECT_GT(time, previous);
        previous = time;
        EXPECT_EQ(cells[1], "3.0");
    }
    // A single pixel has no comma in its list, so this cell stands without the quotes it has in
    // the sweep's table.
    EXPECT_EQ(
        TestSupport::fileBytes(data_ + QStringLiteral("/Settings/Life Lifetime Settings.csv")),
        "Current Range,0\r\nLux Range,1\r\nSampling Rate,128\r\nPixels to Measure,[2]\r\n"
        "Pixel Area (cm^2),1.0\r\nInverted Device,False\r\nDuration (Hours),1.0\r\nInterval (mins),0.0\r\n"
        "Hold Voltage (V),3.0\r\n");
}

// The reconnection limit of the runners these tests start, in seconds.
class ReconnectLimit {
public:
    // Sets the variable in the test process, from which runners started later inherit it. The
    // object has to be made before the Cli it is meant for. Its end removes the variable, so that
    // the next test has the runner's own limit again.
    explicit ReconnectLimit(const char* seconds) { qputenv("QUARVEL_RECONNECT_LIMIT", seconds); }
    ~ReconnectLimit() { qunsetenv("QUARVEL_RECONNECT_LIMIT"); }
};

TEST_F(CliRun, ASimulatorThatGoesAwayLeavesEveryCompletedCycleOnDisk) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]"));
    const ReconnectLimit limit("2");
    Cli cli(args("lifetime", profile, QStringLiteral("Gone")));
    const QString file = data_ + QStringLiteral("/Gone Pixel 1 Lifetime.csv");
    // Two cycles are on disk before the simulator stops, so there is something to lose.
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 120s))
        << cli.all().toStdString();
    sim_.stop();
    ASSERT_TRUE(cli.finish(60s)) << cli.all().toStdString();
    // The runner ends by itself with status 1; no signal was sent.
    EXPECT_EQ(cli.exitCode(), 1) << cli.all().toStdString();
    // The reported number has to match the file, and the loop below asks for seven commas in each
    // row, that is eight cells: the outage leaves no half-written row.
    const QRegularExpression cycles(QStringLiteral("(\\d+) cycle\\(s\\) measured"));
    const auto match = cycles.match(cli.out());
    ASSERT_TRUE(match.hasMatch()) << cli.all().toStdString();
    const QList<QByteArray> rows = fileLines(file);
    EXPECT_EQ(rows.size() - 1, match.captured(1).toInt());
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].count(','), 7) << rows[i].toStdString();
    // The link is waited for, then the test ends as cut off: it can be resumed.
    EXPECT_TRUE(cli.err().contains(QStringLiteral("Connection to %1 lost; retrying").arg(sim_.address())))
        << cli.err().toStdString();
    EXPECT_TRUE(cli.err().contains(
        QStringLiteral("Lifetime test stopped: the system at %1 did not answer for 2 s").arg(sim_.address())))
        << cli.err().toStdString();
    // With no one answering, the switch-off cannot reach the instrument, so the user has to be
    // told to do it.
    EXPECT_TRUE(
        cli.err().contains(QStringLiteral("The system could not be switched off: switch it off by hand.")))
        << cli.err().toStdString();
    // Interrupted and not Finished or Stopped: this is the state that lets the test be resumed.
    EXPECT_EQ(RunRecord::read(data_ + QStringLiteral("/Settings/Gone Lifetime Run.json")).end_reason,
              RunRecord::Interrupted);
}

// The system goes away mid-test for longer than the runner waits for it: the test ends cut off,
// the system is switched off once it is back, and the test goes on later through the runner.
TEST_F(CliRun, ASystemAwayPastTheLimitLeavesATestThatGoesOnLater) {
    SimulatorFixture away;
    // The system goes away by itself during the measurements and comes back at the same address.
    // The simulator of the fixture could only be stopped for good.
    ASSERT_TRUE(away.start(QStringList{"--noise", "0", "--fault", "away", "--away-for", "5", "--fault-match",
                                       "smu1 oneshot", "--fault-after", "8"}))
        << away.lastError().toStdString();
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]"));
    const QString file = data_ + QStringLiteral("/Away Pixel 1 Lifetime.csv");
    const QString record = data_ + QStringLiteral("/Settings/Away Lifetime Run.json");
    // The limit of 3 s is shorter than the outage of 5 s, so the runner gives up reconnecting, yet
    // the system is back soon enough for the switch-off that follows.
    const ReconnectLimit limit("3");
    {
        // The arguments are written out because args() would give the address of the fixture's
        // simulator.
        Cli cli({"lifetime", "--profile", profile, "--address", away.address(), "--directory", data_,
                 "--device", "Away"});
        ASSERT_TRUE(cli.finish(120s)) << cli.all().toStdString();
        EXPECT_EQ(cli.exitCode(), 1) << cli.all().toStdString();
        EXPECT_TRUE(
            cli.err().contains(QStringLiteral("The system was switched off. The test can be resumed")))
            << cli.all().toStdString();
    }
    const RunRecord cut = RunRecord::read(record);
    EXPECT_EQ(cut.end_reason, RunRecord::Interrupted);
    ASSERT_TRUE(cut.error.has_value());
    EXPECT_TRUE(cut.error->startsWith(QStringLiteral("Lifetime test stopped"))) << cut.error->toStdString();
    // From the last 0 V command on, the next one heard has to be the disable, with nothing between
    // them.
    const QStringList heard = away.commands();
    EXPECT_EQ(heard.mid(heard.lastIndexOf(QStringLiteral("smu1 set voltage 0")), 2),
              (QStringList{"smu1 set voltage 0", "smu1 set enabled False"}));
    // The count at the cut; the resumed runner has to add two rows to this same file.
    const int rows = fileLines(file).size();
    EXPECT_GE(rows, 1 + 2) << "two cycles before the outage";

    // The record alone is enough: address, folder and settings of the test come from it.
    Cli resumed({"lifetime", "--resume", record});
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= rows + 2; }, 120s))
        << resumed.all().toStdString();
    EXPECT_TRUE(resumed.out().contains(QStringLiteral("Measurement resumed"))) << resumed.all().toStdString();
    resumed.signal(SIGINT);
    ASSERT_TRUE(resumed.finish(60s));
    EXPECT_EQ(resumed.exitCode(), 130) << resumed.all().toStdString();
    // A test ended on request counts as stopped, even if an outage had cut it off before.
    EXPECT_EQ(RunRecord::read(record).end_reason, RunRecord::Stopped);
}

// The save folder drops out for a few cycles, as a network folder does; a folder that is gone
// refuses every write, root's included, on every system. Every row is in the file afterwards, in
// order, the outage told once and the late rows on a line of their own.
TEST_F(CliRun, LifetimeRowsRefusedWhileTheSaveFolderIsGoneAreWrittenLate) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]"));
    Cli cli(args("lifetime", profile, QStringLiteral("Blink")));
    const QString file = data_ + QStringLiteral("/Blink Pixel 1 Lifetime.csv");
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 120s))
        << cli.all().toStdString();
    // A name beside the data folder, so the rename stays within one file system and takes all its
    // files away in one step.
    const QString away = data_ + QStringLiteral("-away");
    ASSERT_TRUE(QDir().rename(data_, away));
    // The first refused write shows that the runner has met the missing folder. Cycles counted
    // from here on fall into the outage.
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return cli.err().contains(QStringLiteral("Error saving data.")); }, 60s))
        << cli.all().toStdString();
    // A few more cycles while the folder stays away: each measures the pixel once.
    const int mark = sim_.mark();
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return sim_.commands(mark).filter(QStringLiteral("smu1 oneshot")).size() >= 4; }, 60s));
    ASSERT_TRUE(QDir().rename(away, data_));
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return cli.out().contains(QStringLiteral(" late row(s) written to ")); }, 60s))
        << cli.all().toStdString();
    // Read after the late rows were reported, so two more rows show that writing in step with the
    // cycles has started again.
    const int rowsBack = fileLines(file).size();
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= rowsBack + 2; }, 60s));
    cli.signal(SIGTERM);
    ASSERT_TRUE(cli.finish(60s));
    EXPECT_EQ(cli.exitCode(), 143) << cli.all().toStdString();

    // Several rows were refused, but the user hears of the outage once. No row may be given up as
    // lost.
    EXPECT_EQ(cli.err().count(QStringLiteral("Error saving data.")), 1) << cli.err().toStdString();
    EXPECT_FALSE(cli.all().contains(QStringLiteral("could not be saved"))) << cli.all().toStdString();
    const QRegularExpression late(QStringLiteral("  (\\d+) late row\\(s\\) written to (.+)$"),
                                  QRegularExpression::MultilineOption);
    const auto match = late.match(cli.out());
    ASSERT_TRUE(match.hasMatch()) << cli.out().toStdString();
    // The row whose refusal raised the message and those of the later cycles were all held back.
    EXPECT_GE(match.captured(1).toInt(), 3);
    EXPECT_EQ(match.captured(2), QDir::toNativeSeparators(file));
    const QRegularExpression cycles(QStringLiteral("Measurement stopped after (\\d+) cycle"));
    const auto stopped = cycles.match(cli.out());
    ASSERT_TRUE(stopped.hasMatch()) << cli.out().toStdString();
    const QList<QByteArray> rows = fileLines(file);
    // The file holds as many rows as cycles were measured, so none was dropped or written twice.
    ASSERT_EQ(rows.size() - 1, stopped.captured(1).toInt());
    // Starts at 2 because row 0 is the header and each row is compared with the one before it.
    // Late rows put behind newer ones would break the rising times.
    for (int i = 2; i < rows.size(); ++i)
        EXPECT_GT(rows[i].split(',')[0].toDouble(), rows[i - 1].split(',')[0].toDouble()) << i;
}

// Two runners started together with the same label and save folder (two test systems on one
// computer): each creates files of its own, whichever is first to a name.
TEST_F(CliRun, TwoRunsStartedTogetherWithTheSameLabelNeverShareAFile) {
    SimulatorFixture second;
    ASSERT_TRUE(second.start(QStringList{QStringLiteral("--noise"), QStringLiteral("0")}))
        << second.lastError().toStdString();
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]"));
    // The same command line but for the address: folder and label are shared, which is what makes
    // both runners want the same file names.
    QStringList other = args("lifetime", profile, QStringLiteral("Twin"));
    other[other.indexOf(sim_.address())] = second.address();
    // The two start back to back without a wait, so their search for a free name can overlap.
    Cli first(args("lifetime", profile, QStringLiteral("Twin")));
    Cli next(other);
    const QString plain = data_ + QStringLiteral("/Twin Pixel 1 Lifetime.csv");
    const QString numbered = data_ + QStringLiteral("/Twin Pixel 1 Lifetime (2).csv");
    // Either runner may win the plain name, so the wait is for both files and not for a file of a
    // certain runner.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return fileLines(plain).size() >= 3 && fileLines(numbered).size() >= 3; }, 120s))
        << first.all().toStdString() << next.all().toStdString();
    first.signal(SIGTERM);
    next.signal(SIGTERM);
    ASSERT_TRUE(first.finish(60s));
    ASSERT_TRUE(next.finish(60s));
    EXPECT_EQ(first.exitCode(), 143) << first.all().toStdString();
    EXPECT_EQ(next.exitCode(), 143) << next.all().toStdString();
    // Each runner names one of the two files as its own, and each file holds one run's rows.
    const QRegularExpression named(QStringLiteral("Data file: (.+)$"), QRegularExpression::MultilineOption);
    const QString firstFile = named.match(first.out()).captured(1);
    const QString nextFile = named.match(next.out()).captured(1);
    // Compared as a set because the order is open. If both named the same file, the set would have
    // one element and differ from the expected two.
    EXPECT_EQ((QSet<QString>{firstFile, nextFile}), (QSet<QString>{plain, numbered}));
    for (const QString& file : {plain, numbered}) {
        const QList<QByteArray> rows = fileLines(file);
        // A second header would mean that both runners had written to this file; times that fall
        // back would show the rows of two runs mixed.
        EXPECT_EQ(rows.count(rows.first()), 1) << file.toStdString();
        for (int i = 2; i < rows.size(); ++i)
            EXPECT_GT(rows[i].split(',')[0].toDouble(), rows[i - 1].split(',')[0].toDouble())
                << file.toStdString();
    }
    // Record and settings are doubled as well, and nothing else lies in the folder. In the sorted
    // list "(2)" comes first because a space sorts before a dot.
    EXPECT_EQ(
        QDir(data_ + QStringLiteral("/Settings")).entryList(QDir::Files, QDir::Name),
        (QStringList{QStringLiteral("Twin Lifetime Run (2).json"), QStringLiteral("Twin Lifetime Run.json"),
                     QStringLiteral("Twin Lifetime Settings (2).csv"),
                     QStringLiteral("Twin Lifetime Settings.csv")}));
}

TEST_F(CliRun, PlotOfTheRunIsWrittenAtTheEnd) {
    const QString profile =
        writeProfile(dir_.path(), ivlSection("0.0", "3.0", "0.5"), QStringLiteral("[1, 2]"));
    const QString png = dir_.filePath(QStringLiteral("sweep.png"));
    {
        Cli cli(args("ivl", profile, QStringLiteral("Dev.P")) + QStringList{QStringLiteral("--plot"), png});
        ASSERT_TRUE(cli.finish()) << cli.all().toStdString();
        ASSERT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
        EXPECT_TRUE(cli.out().contains(QStringLiteral("Plot saved to ") + png)) << cli.out().toStdString();
    }
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 1200);
    // Two curves in the hues 0 and 180 degrees.
    QSet<int> hues;
    // Looks at the picture itself: strongly coloured, bright pixels are taken as curve, which
    // leaves out the grey, black and white parts.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.saturation() > 200 && c.value() > 150)
                hues.insert((c.hue() + 10) / 90 * 90 % 360);
        }
    EXPECT_EQ(hues, (QSet<int>{0, 180}));

    // A lifetime test's plot as an SVG drawing, its labels as text.
    const QString life = writeProfile(dir_.path(), lifetimeSection("0.0005"), QStringLiteral("[3]"));
    const QString svg = dir_.filePath(QStringLiteral("life.svg"));
    // A duration of 0.0005 h is 1.8 s, so this test ends by itself and reaches the writing of its
    // plot without a signal.
    Cli cli(args("lifetime", life, QStringLiteral("Dev.P")) + QStringList{QStringLiteral("--plot"), svg});
    ASSERT_TRUE(cli.finish()) << cli.all().toStdString();
    ASSERT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
    const QByteArray drawing = TestSupport::fileBytes(svg);
    EXPECT_TRUE(drawing.contains(">Elapsed Time (Hours)</text>")) << drawing.left(2000).toStdString();
    EXPECT_TRUE(drawing.contains(">Pixel 3</text>"));

    // A plot that cannot be written fails the run after the data are saved.
    const QString small = writeProfile(dir_.path(), ivlSection("0.0", "0.5", "0.5"), QStringLiteral("[4]"));
    // The ending is a permitted one, so the start is not refused; the folder "no" does not exist,
    // so the failure comes only when the plot is written.
    Cli failing(args("ivl", small, QStringLiteral("Dev.Q")) +
                QStringList{QStringLiteral("--plot"), dir_.filePath(QStringLiteral("no/such.pdf"))});
    ASSERT_TRUE(failing.finish()) << failing.all().toStdString();
    EXPECT_EQ(failing.exitCode(), 1) << failing.all().toStdString();
    EXPECT_TRUE(failing.err().contains(QStringLiteral("Could not save the plot")))
        << failing.err().toStdString();
    // The plot's failure changes the exit status but not the data, which are kept.
    EXPECT_TRUE(QFile::exists(data_ + QStringLiteral("/Dev.Q Pixel 4.csv")));
}

TEST_F(CliRun, RefusedStartsSayWhyAndTouchNothing) {
    const QString ivl = writeProfile(dir_.path(), ivlSection("0.0", "1.0", "0.1"), QStringLiteral("[1]"));
    const QString broken = dir_.filePath(QStringLiteral("broken.ini"));
    // A copy, since the sweep's profile itself has to stay valid for the other cases.
    QFile(ivl).copy(broken);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("[SYSTEM]\r\nosr = x\r\n"); // a repeated section: its later value counts
    }
    struct Case {
        QStringList args;
        QString message;
    };
    const QString missing = dir_.filePath(QStringLiteral("missing"));
    const QString life = dir_.filePath(QStringLiteral("life.ini"));
    // writeProfile() uses one file name, so the lifetime profile is copied to life.ini and the
    // line after it writes the sweep's profile back. Without that second call the path in `ivl`
    // would hold a lifetime profile and the cases below would be refused for the wrong reason.
    QFile::copy(writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]")), life);
    writeProfile(dir_.path(), ivlSection("0.0", "1.0", "0.1"), QStringLiteral("[1]"));
    const QString badName = QStringLiteral("File name not valid, cannot contain \\ / : * ? \" < > |");
    // A label the file system cannot take: the data file name would be longer than a name may be.
    const QString longLabel(250, QLatin1Char('L'));
    const int mark = sim_.mark();
    // The cases have one fault each and are otherwise complete, so the message can be tied to that
    // fault. The long label makes a name of 250 letters plus the 12 characters of " Pixel 1.csv",
    // 262 in all, where Linux file systems commonly allow 255 bytes.
    const QVector<Case> cases{
        {{"ivl", "--profile", dir_.filePath("none.ini"), "--address", sim_.address()},
         "Settings profile not found"},
        {{"ivl", "--profile", ivl, "--address", sim_.address(), "--directory", data_, "--device", ""},
         "No device label entered"},
        {{"lifetime", "--profile", ivl, "--address", sim_.address()},
         "Error loading settings. The profile has no [LIFETIME] section."},
        {{"ivl", "--profile", ivl, "--address", sim_.address(), "--directory", missing},
         "Save directory does not exist"},
        {{"ivl", "--profile", broken, "--address", sim_.address(), "--directory", data_},
         "Error loading settings."},
        {{"ivl", "--profile", ivl}, "No instrument address given"},
        {{"ivl", "--profile", ivl, "--address", sim_.address(), "--plot", dir_.filePath("plot.jpg")},
         "must end in .png, .pdf or .svg"},
        // A label holding a path would put the files outside the save directory: both commands
        // refuse it with the save-path check's message.
        {{"ivl", "--profile", ivl, "--address", sim_.address(), "--directory", data_, "--device", "../x"},
         badName},
        {{"lifetime", "--profile", life, "--address", sim_.address(), "--directory", data_, "--device",
          "../x"},
         badName},
        {{"lifetime", "--profile", life, "--address", sim_.address(), "--directory", data_, "--device",
          dir_.filePath("elsewhere")},
         badName},
        // Every file name of the sweep is tried before it starts, not after it.
        {{"ivl", "--profile", ivl, "--address", sim_.address(), "--directory", data_, "--device", longLabel},
         "Cannot create the file " + data_ + "/" + longLabel + " Pixel 1.csv"},
    };
    for (const Case& c : cases) {
        Cli cli(c.args);
        ASSERT_TRUE(cli.finish(30s));
        // Status 2 stands for a start that was refused, as opposed to 1 for a run that failed.
        EXPECT_EQ(cli.exitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(cli.err().contains(c.message)) << c.args.join(' ').toStdString() << "\n"
                                                   << cli.err().toStdString();
    }
    // Trying the file names before a sweep must not leave empty files behind, nor may a "Settings"
    // folder have been made.
    EXPECT_TRUE(QDir(data_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains("data"));
    // The place the label "../x" would have led to, one level above the save folder.
    EXPECT_FALSE(QFile::exists(dir_.filePath("x Pixel 1 Lifetime.csv")));
    // The refusals come before anything is sent to the instrument, so its state is unchanged.
    EXPECT_TRUE(sim_.commands(mark).isEmpty());
}

TEST_F(CliRun, ASweepThatCannotBeSavedAfterAllGoesToARecoveryFolder) {
    const QString profile =
        writeProfile(dir_.path(), ivlSection("0.0", "3.0", "0.25"), QStringLiteral("[1, 2]"));
    Cli cli(args("ivl", profile, QStringLiteral("Lost")));
    // The save directory goes away while the sweep runs.
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return cli.out().contains(QStringLiteral("Measuring pixel 2")); }, 120s))
        << cli.all().toStdString();
    // The folder goes once pixel 2 has started: the checks at the start have passed by then, and
    // the sweep's data are still to be saved.
    ASSERT_TRUE(QDir(data_).removeRecursively());
    // No signal is sent. The sweep runs to its end although its folder is gone, and the failure
    // shows only in the status and the messages.
    ASSERT_TRUE(cli.finish());
    EXPECT_EQ(cli.exitCode(), 1) << cli.all().toStdString();
    const QRegularExpression where(QStringLiteral("the measured data were written to (.+)$"),
                                   QRegularExpression::MultilineOption);
    const auto match = where.match(cli.err());
    ASSERT_TRUE(match.hasMatch()) << cli.all().toStdString();
    const QString folder = match.captured(1);
    // In the user's own data folder, which survives a restart, unlike the temporary folder.
    EXPECT_TRUE(
        folder.startsWith(qEnvironmentVariable("LOCALAPPDATA") + QStringLiteral("/Zelvan/Quarvel/Recovery/")))
        << folder.toStdString();
    // Both pixels have to be complete, 13 points and the header each, the one measured before the
    // folder went included. The names carry no label here.
    for (int pixel : {1, 2}) {
        const QList<QByteArray> rows = fileLines(folder + QStringLiteral("/Pixel %1.csv").arg(pixel));
        ASSERT_EQ(rows.size(), 14) << pixel;
        EXPECT_TRUE(rows[0].startsWith("V (V),I (A)"));
        EXPECT_TRUE(rows[13].startsWith("3.0,"));
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/IVL Settings.csv")));
    // The recovery folder lies outside the temporary folder, so it is not removed with it and has
    // to be deleted here.
    QDir(folder).removeRecursively();
}

TEST_F(CliRun, AClosedTerminalStopsTheRunAsATerminationRequestDoes) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[2]"));
    Cli cli(args("lifetime", profile, QStringLiteral("Hangup")));
    const QString file = data_ + QStringLiteral("/Hangup Pixel 2 Lifetime.csv");
    // The header and two cycles, so the signal comes while the device is being driven.
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 120s))
        << cli.all().toStdString();
    const int mark = sim_.mark();
    cli.signal(SIGHUP);
    ASSERT_TRUE(cli.finish(60s));
    // 128 + 1, the number of SIGHUP. Without a handler the signal would end the process at once,
    // exitCode() would be -1 and the output would stay on.
    EXPECT_EQ(cli.exitCode(), 129) << cli.all().toStdString();
    EXPECT_TRUE(cli.out().contains(QStringLiteral("SIGHUP received"))) << cli.out().toStdString();
    EXPECT_TRUE(switchedOffAfter(mark));
}

// The output goes to a pipe whose reader goes away mid-run (`| tee` in a dropped remote session):
// the writes that follow fail, and the run still goes on, stops on request and switches off. On a
// serial line: a TCP connection makes Qt ignore SIGPIPE for the whole process, which would hide the
// fault.
TEST_F(CliRun, AnOutputPipeThatClosesMidRunNeitherEndsTheRunNorSkipsTheSwitchOff) {
    SimulatorFixture serial;
    ASSERT_TRUE(serial.start({SimulatorFixture::Mode::Serial, false, {"--noise", "0"}}))
        << serial.lastError().toStdString();
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[2]"));
    const QString pipe = dir_.filePath(QStringLiteral("output"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The read end is opened first, because opening a named pipe for writing waits for a reader.
    // O_NONBLOCK lets this open return without a writer. O_CLOEXEC keeps the runner from
    // inheriting the read end: with a copy of its own the pipe would still have a reader after the
    // close below, and no write would fail.
    int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    QByteArray seen;
    // Takes what the pipe holds at the moment and returns. An empty pipe gives -1 and one without
    // a writer 0, and both end the loop, so waitFor() can call this again and again.
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<int>(n));
        return seen.contains("Measurement started");
    };
    // A plain QProcess and not Cli, because Cli reads the output itself and would never let the
    // pipe lose its reader.
    QProcess cli;
    cli.setStandardOutputFile(pipe);
    cli.setStandardErrorFile(pipe);
    QStringList arguments = args("lifetime", profile, QStringLiteral("Pipe"));
    // Replaces the element after "--address", whatever it holds, with the serial simulator's
    // address.
    arguments[arguments.indexOf(QStringLiteral("--address")) + 1] = serial.address();
    // Started as a login shell starts it, with a write to a closed pipe ending the process (a
    // caller that ignores SIGPIPE passes that on and would hide the fault).
    const auto inherited = ::signal(SIGPIPE, SIG_DFL);
    cli.start(cliPath(), arguments);
    // Waits until the runner has started before the test's own handling of SIGPIPE is put back, so
    // that the child begins with the default one.
    const bool started = cli.waitForStarted(10000);
    ::signal(SIGPIPE, inherited);
    ASSERT_TRUE(started);
    ASSERT_TRUE(TestSupport::waitFor(drain, 60s)) << seen.toStdString();
    const QString file = data_ + QStringLiteral("/Pipe Pixel 2 Lifetime.csv");
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 120s));

    ::close(reader); // nobody reads the output any more
    // Counted after the close: a further row shows that the runner has gone on without a reader.
    const int rows = fileLines(file).size();
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() > rows; }, 60s));
    const int mark = serial.mark();
    ::kill(static_cast<pid_t>(cli.processId()), SIGTERM); // its message goes to the closed pipe
    ASSERT_TRUE(TestSupport::waitFor([&] { return cli.state() == QProcess::NotRunning; }, 60s));
    // A runner ended by SIGPIPE would show as a crash here, and exitCode() would then give the
    // signal's number for the message.
    ASSERT_EQ(cli.exitStatus(), QProcess::NormalExit) << "ended by signal " << cli.exitCode();
    EXPECT_EQ(cli.exitCode(), 143);
    const QStringList commands = serial.commands(mark);
    // The same check as switchedOffAfter(), written out because that one reads the log of the
    // fixture's simulator and not of the serial one.
    const int zero = commands.lastIndexOf(QStringLiteral("smu1 set voltage 0"));
    EXPECT_TRUE(zero >= 0 && commands.indexOf(QStringLiteral("smu1 set enabled False"), zero) > zero)
        << commands.join(" | ").toStdString();
    const QList<QByteArray> written = fileLines(file);
    for (int i = 1; i < written.size(); ++i)
        EXPECT_EQ(written[i].count(','), 7) << written[i].toStdString();
}

// The record of each kind tells what ran on what: it reproduces the run's settings file byte for
// byte and names the data files the run wrote.
TEST_F(CliRun, RunRecordsMatchTheRunsSettingsAndFiles) {
    const QString profile =
        writeProfile(dir_.path(), ivlSection("0.0", "1.0", "0.5"), QStringLiteral("[1, 2]"));
    {
        Cli cli(args("ivl", profile, QStringLiteral("Rec")));
        ASSERT_TRUE(cli.finish()) << cli.all().toStdString();
        ASSERT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
    }
    const RunRecord ivl = RunRecord::read(data_ + QStringLiteral("/Settings/Rec IVL Run.json"));
    EXPECT_EQ(ivl.kind, RunRecord::Kind::Ivl);
    EXPECT_EQ(ivl.end_reason, RunRecord::Finished);
    EXPECT_FALSE(ivl.error.has_value());
    ASSERT_TRUE(ivl.ended.has_value());
    EXPECT_LE(ivl.started, *ivl.ended);
    EXPECT_EQ(ivl.program, QStringLiteral("quarvel-cli"));
    EXPECT_EQ(ivl.version, QStringLiteral(QUARVEL_VERSION_TEXT));
    EXPECT_EQ(ivl.address, sim_.address());
    EXPECT_EQ(ivl.transport(), QStringLiteral("network"));
    EXPECT_FALSE(ivl.board_number.has_value()); // the runner makes no search
    EXPECT_FALSE(ivl.riser_id.has_value());
    EXPECT_FALSE(ivl.host.isEmpty());
    EXPECT_EQ(ivl.settings.text("SAVE", "directory"), data_);
    EXPECT_EQ(ivl.settings.real("IVL", "inc_v"), 0.5);
    // Builds the settings table again from the record and compares the bytes. A setting that the
    // record lost or rounded would show as a difference.
    EXPECT_EQ(FileFunctions::csvText(DataFiles::ivlSettingsTable(ivl.settings)),
              TestSupport::fileBytes(data_ + QStringLiteral("/Settings/Rec IVL Settings.csv")));
    // The names are kept without a folder, in the order of the pixels. dataFilePaths() below turns
    // them into paths with the help of the record's own place.
    EXPECT_EQ(ivl.data_files, (QStringList{"Rec Pixel 1.csv", "Rec Pixel 2.csv"}));
    for (const QString& file : ivl.dataFilePaths(data_ + QStringLiteral("/Settings/Rec IVL Run.json")))
        EXPECT_EQ(fileLines(file).size(), 4) << file.toStdString(); // header, 0.0, 0.5, 1.0 V

    // A lifetime test that ends at its duration (0 h here: no cycle).
    const QString life = writeProfile(dir_.path(), lifetimeSection("0.0"), QStringLiteral("[3]"));
    {
        Cli cli(args("lifetime", life, QStringLiteral("Rec")));
        ASSERT_TRUE(cli.finish()) << cli.all().toStdString();
        ASSERT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
    }
    const RunRecord lifetime = RunRecord::read(data_ + QStringLiteral("/Settings/Rec Lifetime Run.json"));
    EXPECT_EQ(lifetime.kind, RunRecord::Kind::Lifetime);
    EXPECT_EQ(lifetime.end_reason, RunRecord::Finished);
    EXPECT_TRUE(lifetime.resumed.isEmpty());
    // One number per pixel: a single pixel, and no cycle in a duration of 0 h.
    EXPECT_EQ(lifetime.cycles, QList<int>{0});
    EXPECT_EQ(FileFunctions::csvText(DataFiles::lifetimeSettingsTable(lifetime.settings)),
              TestSupport::fileBytes(data_ + QStringLiteral("/Settings/Rec Lifetime Settings.csv")));
    EXPECT_EQ(lifetime.data_files, QStringList{"Rec Pixel 3 Lifetime.csv"});
    // An ended test leaves no pointer behind.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    // The folder has to be quite empty, so a pointer left over by another test would fail this one
    // as well.
    EXPECT_TRUE(QDir(RunPointer::folder()).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
}

// A runner killed in the middle of a lifetime test, and the test resumed through the runner.
TEST_F(CliRun, ALifetimeTestKilledMidRunGoesOnThroughTheRunner) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[2]"));
    const QString file = data_ + QStringLiteral("/Cut Pixel 2 Lifetime.csv");
    const QString record = data_ + QStringLiteral("/Settings/Cut Lifetime Run.json");
    {
        Cli cli(args("lifetime", profile, QStringLiteral("Cut")));
        ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 4; }, 120s))
            << cli.all().toStdString();
        cli.signal(SIGKILL);
        ASSERT_TRUE(cli.finish(30s));
    }
    // The killed runner had no chance to write an end, so the record still says that the test
    // runs.
    EXPECT_EQ(RunRecord::read(record).end_reason, RunRecord::Running);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Neither all eight cells nor a line end, as a crash in the middle of a write leaves it.
        // The time of 500 s would also be out of step with the rows that follow if it were kept.
        f.write("500.0,3.0,0.0"); // a row cut off mid-write
    }
    // Counts the header and the whole rows. Used as an index, before − 1 is thus the last whole
    // row and `before` the place of the first resumed one.
    const int before = fileLines(file).size() - 1; // the cut row is not whole
    const double cutAt = fileLines(file)[before - 1].split(',').first().toDouble();

    // Its plot shows the rows read back as well as the new ones.
    const QString svg = dir_.filePath(QStringLiteral("resumed.svg"));
    Cli resumed({"lifetime", "--resume", record, "--plot", svg});
    // The resumed runner has to have taken over the test before a second one tries, or the two
    // would race for it.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return resumed.out().contains(QStringLiteral("Measurement resumed")); }, 60s))
        << resumed.all().toStdString();
    // A second resume of the same test is refused while the first goes on, whatever path it takes
    // to the record: the same one, or one through a linked folder. It names the one that runs.
    const QString link = dir_.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(data_, link));
    // The second path names the same record through a link. A check that compared the paths as
    // text would let it through, and two runners would drive one device and write one file.
    for (const QString& path : {record, link + QStringLiteral("/Settings/Cut Lifetime Run.json")}) {
        Cli second({"lifetime", "--resume", path});
        ASSERT_TRUE(second.finish(60s));
        EXPECT_EQ(second.exitCode(), 2) << second.all().toStdString();
        EXPECT_TRUE(second.err().contains(
            QStringLiteral("Another Quarvel process (quarvel-cli, process %1").arg(resumed.processId())))
            << second.err().toStdString();
        // The message gives the path the first runner was started with, also to the one that came
        // by the link.
        EXPECT_TRUE(second.err().contains(QStringLiteral(", through ") + record))
            << second.err().toStdString();
    }
    // Three rows beyond the whole ones, so the later checks have new rows to look at.
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= before + 3; }, 120s))
        << resumed.all().toStdString();
    const int mark = sim_.mark();
    resumed.signal(SIGINT);
    ASSERT_TRUE(resumed.finish(60s));
    EXPECT_EQ(resumed.exitCode(), 130) << resumed.all().toStdString();
    EXPECT_TRUE(switchedOffAfter(mark));
    EXPECT_TRUE(TestSupport::fileBytes(svg).contains(">Pixel 2</text>")) << resumed.all().toStdString();

    const QList<QByteArray> rows = fileLines(file);
    EXPECT_EQ(rows.count(rows[0]), 1); // one header
    // The broken row's text with a comma behind it would mean that it was filled up instead of
    // removed.
    EXPECT_FALSE(TestSupport::fileBytes(file).contains("500.0,3.0,0.0,"));
    double previous = -1;
    // Old and new rows are checked in one pass, so the seam between them has to keep the form and
    // the rising times as well.
    for (int i = 1; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i].endsWith('\r')) << rows[i].toStdString();
        const QList<QByteArray> cells = rows[i].chopped(1).split(',');
        ASSERT_EQ(cells.size(), 8) << rows[i].toStdString();
        EXPECT_GT(cells[0].toDouble(), previous);
        previous = cells[0].toDouble();
    }
    // The first row after the cut lies later than the last whole row before it.
    EXPECT_GT(rows[before].split(',').first().toDouble(), cutAt);

    const RunRecord stopped = RunRecord::read(record);
    EXPECT_EQ(stopped.end_reason, RunRecord::Stopped);
    EXPECT_EQ(stopped.resumed.size(), 1);
    // The count goes on over the cut: rows from before and after the resume, without the header.
    EXPECT_EQ(stopped.cycles, QList<int>{int(rows.size()) - 1});

    // Nothing but an interrupted lifetime test is resumed.
    const QString ivl = writeProfile(dir_.path(), ivlSection("0.0", "0.5", "0.5"), QStringLiteral("[1]"));
    {
        // Makes the record of a finished sweep under the same label, which the second case below
        // tries to resume.
        Cli cli(args("ivl", ivl, QStringLiteral("Cut")));
        ASSERT_TRUE(cli.finish());
    }
    struct Case {
        QString record;
        QString message;
    };
    // The test from above is now marked as stopped, so its own record is refused too. `profile` is
    // a file that exists but is no record, unlike none.json, which does not exist.
    const QVector<Case> cases{
        {record, QStringLiteral("not cut off")},
        {data_ + QStringLiteral("/Settings/Cut IVL Run.json"), QStringLiteral("only a lifetime test")},
        {profile, QStringLiteral("not a run record")},
        {dir_.filePath(QStringLiteral("none.json")), QStringLiteral("does not exist")},
    };
    for (const Case& c : cases) {
        Cli cli({"lifetime", "--resume", c.record});
        ASSERT_TRUE(cli.finish(30s));
        EXPECT_EQ(cli.exitCode(), 2) << c.record.toStdString();
        EXPECT_TRUE(cli.err().contains(c.message)) << cli.err().toStdString();
    }
}

// A test resumed after its end (its time 0 plus its duration) measures nothing more: it says so,
// switches its system off and ends as interrupted.
TEST_F(CliRun, ATestResumedAfterItsEndIsSwitchedOffAtOnce) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]"));
    const QString file = data_ + QStringLiteral("/Late Pixel 1 Lifetime.csv");
    const QString record = data_ + QStringLiteral("/Settings/Late Lifetime Run.json");
    {
        Cli cli(args("lifetime", profile, QStringLiteral("Late")));
        ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 2; }, 120s))
            << cli.all().toStdString();
        cli.signal(SIGKILL);
        ASSERT_TRUE(cli.finish(30s));
    }
    // As if the outage had lasted past the hour the test was to run.
    RunRecord late = RunRecord::read(record);
    ASSERT_TRUE(late.time_origin.has_value());
    // Two hours back with a duration of one hour: the test's end now lies about an hour in the
    // past.
    late.time_origin = late.time_origin->addSecs(-2 * 3600);
    late.write(record);
    // The file as the kill left it; a resume without time left must not change a byte of it.
    const QByteArray rows = TestSupport::fileBytes(file);

    const int mark = sim_.mark();
    Cli resumed({"lifetime", "--resume", record});
    ASSERT_TRUE(resumed.finish(60s));
    // A correct switch-off is the whole of what was left to do.
    EXPECT_EQ(resumed.exitCode(), 0) << resumed.all().toStdString();
    EXPECT_TRUE(resumed.out().contains(QStringLiteral("has passed"))) << resumed.all().toStdString();
    EXPECT_FALSE(resumed.out().contains(QStringLiteral("Measurement resumed")));
    EXPECT_FALSE(resumed.all().contains(QStringLiteral("before its duration")))
        << resumed.all().toStdString();
    const QStringList commands = sim_.commands(mark);
    // The switch-off comes first, before any other command. The killed runner had left the output
    // on, and it must not stay so because there is nothing to measure.
    EXPECT_EQ(commands.mid(0, 2), (QStringList{"smu1 set voltage 0", "smu1 set enabled False"}))
        << commands.join(" | ").toStdString();
    EXPECT_FALSE(commands.contains(QStringLiteral("smu1 set enabled 1")));
    EXPECT_EQ(TestSupport::fileBytes(file), rows);
    const RunRecord ended = RunRecord::read(record);
    // The status is 0 but the record says interrupted: the switch-off succeeded, while the test
    // did not run its full time.
    EXPECT_EQ(ended.end_reason, RunRecord::Interrupted);
    EXPECT_EQ(ended.resumed.size(), 1);
}

// A computer whose clock is behind the test's time origin (wrong after a power cut): the resumed
// rows still come after the last row written, the runner says the clock disagreed, and the record
// keeps the time the resume went on from.
TEST_F(CliRun, AResumeWithTheClockBehindTheOriginWritesLaterTimes) {
    const QString record = killedTest(QStringLiteral("Clock"), 3);
    const QString file = data_ + QStringLiteral("/Clock Pixel 1 Lifetime.csv");
    RunRecord cut = RunRecord::read(record);
    ASSERT_TRUE(cut.time_origin.has_value());
    cut.time_origin = cut.time_origin->addSecs(600); // the clock now reads 10 minutes before time 0
    cut.write(record);
    const QList<QByteArray> before = fileLines(file);
    // The time of the last row before the resume, against which the seam, the gap and the recorded
    // offset are checked below.
    const double last = before.last().split(',').first().toDouble();

    Cli resumed({"lifetime", "--resume", record});
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= before.size() + 2; }, 120s))
        << resumed.all().toStdString();
    resumed.signal(SIGTERM);
    ASSERT_TRUE(resumed.finish(60s));
    EXPECT_EQ(resumed.exitCode(), 143) << resumed.all().toStdString();
    EXPECT_TRUE(resumed.out().contains(QStringLiteral("The computer's clock puts this resume")))
        << resumed.all().toStdString();
    const QList<QByteArray> rows = fileLines(file);
    // Going by the clock alone, the new rows would have times of about −600 s and would break the
    // rising order.
    for (int i = 2; i < rows.size(); ++i)
        EXPECT_GT(rows[i].split(',')[0].toDouble(), rows[i - 1].split(',')[0].toDouble()) << i;
    EXPECT_GT(rows[before.size()].split(',')[0].toDouble(), last);
    // The time goes on from the last row and not from the clock. The 60 s leave room for the start
    // of the resumed runner, but not for the 600 s by which the origin was moved.
    EXPECT_LT(rows[before.size()].split(',')[0].toDouble(), last + 60.0);
    const RunRecord ended = RunRecord::read(record);
    ASSERT_EQ(ended.resume_offsets.size(), 1);
    EXPECT_EQ(ended.resume_offsets[0], last);
    // The origin stays as it was found; the disagreement is settled by the offset kept beside it.
    EXPECT_EQ(ended.time_origin, cut.time_origin);
}

// A record in a save folder others can write to, changed to name files that are not the test's
// own, or whose files are not lifetime data files: the resume is refused with the file's name and
// every file keeps its bytes. A linked "Settings" folder is not written into at a start either.
TEST_F(CliRun, ARecordLeadingToFilesNotTheTestsOwnIsRefusedAndTouchesNothing) {
    const QString record = killedTest(QStringLiteral("Trust"), 2);
    const QString file = data_ + QStringLiteral("/Trust Pixel 1 Lifetime.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("500.0,3.0,0.0"); // a row cut off mid-write, which a resume would cut
    }
    // Two files that are not the test's. The first has no line end, so a resume that took it for a
    // data file would cut its last line as a broken row; the second has the header of some other
    // table.
    writeBytes(data_ + QStringLiteral("/notes.txt"), "line one\nline two, no end");
    writeBytes(data_ + QStringLiteral("/other.csv"), "a,b\r\n1,2\r\n");
    const RunRecord good = RunRecord::read(record);
    struct Case {
        QString what;
        std::function<void(RunRecord&)> change;
        QString named;
    };
    // The first three cases alter a copy of the record only. The last one replaces the data file
    // itself, which nothing puts back, so it has to stay at the end.
    const QVector<Case> cases{
        {"notes", [](RunRecord& r) { r.data_files = QStringList{"notes.txt"}; }, "notes.txt"},
        {"other", [](RunRecord& r) { r.data_files = QStringList{"other.csv"}; }, "other.csv"},
        {"other label", [](RunRecord& r) { r.settings.set("SAVE", "device", QStringLiteral("Other")); },
         "Trust Pixel 1 Lifetime.csv"},
        {"no header",
         [&](RunRecord&) {
             writeBytes(file + ".tmp", "a,b\r\n");
             // QFile::rename() does not overwrite, so the old file has to be removed first.
             QFile::remove(file);
             QFile::rename(file + ".tmp", file);
         },
         "does not start with the lifetime header"},
    };
    for (const Case& c : cases) {
        // Starts from the unchanged record each time, so one case's change does not carry over
        // into the next.
        RunRecord planted = good;
        c.change(planted);
        planted.write(record);
        // Taken after the change, so it holds the files as the runner will find them, the replaced
        // data file included.
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(data_).entryList(QDir::Files))
            before.insert(name, TestSupport::fileBytes(data_ + '/' + name));
        const int mark = sim_.mark();
        Cli cli({"lifetime", "--resume", record});
        ASSERT_TRUE(cli.finish(60s));
        EXPECT_EQ(cli.exitCode(), 2) << c.what.toStdString() << "\n" << cli.all().toStdString();
        EXPECT_TRUE(cli.err().contains(c.named)) << c.what.toStdString() << "\n" << cli.err().toStdString();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(TestSupport::fileBytes(data_ + '/' + it.key()), it.value())
                << c.what.toStdString() << ": " << it.key().toStdString();
        // Not even a switch-off is sent: a record that does not fit its files is not followed to
        // the address it names either.
        EXPECT_TRUE(sim_.commands(mark).isEmpty()) << c.what.toStdString();
    }
    // Nothing is left behind for the window to ask about: the killed run's pointer is the only one.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    EXPECT_EQ(QDir(RunPointer::folder()).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);
    // Clears the pointer of the killed run, which would otherwise still lie there when another
    // test expects the folder to be empty.
    for (std::unique_ptr<RunPointer>& pointer : RunPointer::claimOrphans())
        pointer->remove();

    // A start into a save folder whose "Settings" is a link to a folder of someone else's: the data
    // files are made, nothing goes through the link, and the runner says why there is no record.
    const QString save = dir_.filePath(QStringLiteral("shared"));
    const QString theirs = dir_.filePath(QStringLiteral("theirs"));
    QDir().mkpath(save);
    QDir().mkpath(theirs);
    ASSERT_TRUE(QFile::link(theirs, save + QStringLiteral("/Settings")));
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[1]"));
    QStringList start = args("lifetime", profile, QStringLiteral("Linked"));
    // Puts the shared folder in place of the fixture's data folder, which is found by its value.
    start[start.indexOf(data_)] = save;
    Cli cli(start);
    // The rows are written although the record cannot be: a missing record costs the chance to
    // resume, not the measurement.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return fileLines(save + QStringLiteral("/Linked Pixel 1 Lifetime.csv")).size() >= 2; }, 120s))
        << cli.all().toStdString();
    cli.signal(SIGTERM);
    ASSERT_TRUE(cli.finish(60s));
    EXPECT_EQ(cli.exitCode(), 143) << cli.all().toStdString();
    // Neither settings nor record have gone through the link.
    EXPECT_TRUE(QDir(theirs).isEmpty());
    EXPECT_TRUE(cli.err().contains(QStringLiteral("Error saving settings: The folder ") + save +
                                   QStringLiteral("/Settings cannot be used: it is a link")))
        << cli.err().toStdString();
    EXPECT_TRUE(cli.err().contains(QStringLiteral("cannot be resumed"))) << cli.err().toStdString();
}

// A lifetime test of pixel 2 cut off (the runner killed) after a few cycles, with `extra` rows of
// an earlier day added to its file so that reading it back takes a while. Returns its record.
QString cutOffTest(const QStringList& runArgs, const QString& file, int extra) {
    {
        Cli cli(runArgs);
        EXPECT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 120s))
            << cli.all().toStdString();
        // Killed and not stopped, so the record stays open and the device powered.
        cli.signal(SIGKILL);
        EXPECT_TRUE(cli.finish(30s));
    }
    // Whole rows of eight cells with line ends, which a resume has to read and keep. They are
    // appended in one write.
    QByteArray rows;
    for (int r = 0; r < extra; ++r)
        rows += "0.001,3.0,0.0001,12.5,100,400,10,9\r\n";
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::Append));
    f.write(rows);
    // The label is what stands before " Pixel" in the file's name: "Back Pixel 2 Lifetime.csv"
    // gives "Back Lifetime Run.json". A label that held " Pixel" itself would be cut too early.
    return QFileInfo(file).dir().filePath(QStringLiteral("Settings/") +
                                          QFileInfo(file).fileName().section(QStringLiteral(" Pixel"), 0, 0) +
                                          QStringLiteral(" Lifetime Run.json"));
}

// SIGTERM while a resumed test's long files are still read back: the device is switched off and
// never driven again, and the record says the test was stopped.
TEST_F(CliRun, ASignalWhileAResumedTestIsReadBackSwitchesOffWithoutDrivingTheDevice) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[2]"));
    const QString file = data_ + QStringLiteral("/Back Pixel 2 Lifetime.csv");
    // 300000 rows of 36 bytes are some 11 MB, enough to keep the runner reading while the signal
    // is sent.
    const QString record = cutOffTest(args("lifetime", profile, QStringLiteral("Back")), file, 300000);
    ASSERT_EQ(RunRecord::read(record).end_reason, RunRecord::Running);
    const int rows = fileLines(file).size() - 1;

    const int mark = sim_.mark();
    Cli resumed({"lifetime", "--resume", record});
    // The message marks the start of the reading; waiting for "Measurement resumed" would be too
    // late for this case.
    ASSERT_TRUE(TestSupport::waitFor([&] { return resumed.out().contains("Reading back the rows"); }, 60s))
        << resumed.all().toStdString();
    resumed.signal(SIGTERM);
    ASSERT_TRUE(resumed.finish(60s));
    EXPECT_EQ(resumed.exitCode(), 143) << resumed.all().toStdString();
    EXPECT_FALSE(resumed.out().contains("Measurement resumed")) << resumed.all().toStdString();
    const QStringList commands = sim_.commands(mark);
    EXPECT_TRUE(switchedOffAfter(mark)) << commands.join(" | ").toStdString();
    // Neither is the output enabled nor a point measured between the resume and its end. The
    // switch-off alone reaches the device.
    EXPECT_EQ(commands.filter("smu1 set enabled 1").size(), 0) << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.filter("smu1 oneshot").size(), 0) << commands.join(" | ").toStdString();
    const RunRecord stopped = RunRecord::read(record);
    EXPECT_EQ(stopped.end_reason, RunRecord::Stopped);
    // The count covers the rows found in the file, the added ones included, so the record fits the
    // file although the reading was broken off by a signal.
    EXPECT_EQ(stopped.cycles, QList<int>{rows});
}

// A resume whose files cannot be made ready still switches off what the cut-off run left powered,
// says what to do next, and leaves the test to be resumed or switched off later.
TEST_F(CliRun, AResumeThatCannotPrepareItsFilesSwitchesOffAndSaysWhatToDoNext) {
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[2]"));
    const QString file = data_ + QStringLiteral("/Gone Pixel 2 Lifetime.csv");
    // No extra rows, since the length does not matter here: the file is removed at once.
    const QString record = cutOffTest(args("lifetime", profile, QStringLiteral("Gone")), file, 0);
    ASSERT_TRUE(QFile::remove(file));

    const int mark = sim_.mark();
    Cli resumed({"lifetime", "--resume", record});
    ASSERT_TRUE(resumed.finish(60s));
    // Refused like other bad starts, with status 2, but the record itself is sound, so its address
    // is used for the switch-off.
    EXPECT_EQ(resumed.exitCode(), 2) << resumed.all().toStdString();
    EXPECT_TRUE(resumed.err().contains("The lifetime test could not be resumed: "))
        << resumed.all().toStdString();
    EXPECT_TRUE(resumed.err().contains("Its system is switched off")) << resumed.all().toStdString();
    EXPECT_TRUE(resumed.out().contains("Switch-off sequence sent to the system at " + sim_.address()))
        << resumed.all().toStdString();
    const QStringList commands = sim_.commands(mark);
    EXPECT_EQ(commands.mid(0, 2), (QStringList{"smu1 set voltage 0", "smu1 set enabled False"}))
        << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.filter("smu1 set enabled 1").size(), 0);
    // The record still says running, so the test can be tried again once the file is back.
    EXPECT_EQ(RunRecord::read(record).end_reason, RunRecord::Running);
}

// The sync of a data file never returns (a hung network folder; a preloaded library holds the
// system call): SIGTERM still switches the instrument off and ends the runner within its bound, with
// status 1 and standard error naming what was not written.
TEST_F(CliRun, AWriterStuckOnTheDiskDoesNotHoldTheEndPastItsBound) {
    const QString stall =
        TestSupport::binaryPath(QStringLiteral("tests/support/libquarvel_stalling_sync.so"));
    ASSERT_TRUE(QFile::exists(stall)) << stall.toStdString();
    const QString profile = writeProfile(dir_.path(), lifetimeSection("1.0"), QStringLiteral("[2]"));
    const QString file = data_ + QStringLiteral("/Stall Pixel 2 Lifetime.csv");
    const QString trigger = dir_.filePath(QStringLiteral("stall"));
    // Starts from the full system environment, because the one given to QProcess replaces the
    // inherited one and does not add to it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", stall);
    // Only the sync of this file is held, and only once the trigger file exists, so the run starts
    // normally and the settings and record are not affected by the name.
    environment.insert("QUARVEL_STALL_SYNC_NAME", "Stall Pixel 2 Lifetime.csv");
    environment.insert("QUARVEL_STALL_SYNC_TRIGGER", trigger);
    // For a build with AddressSanitizer, which otherwise refuses to start when another library is
    // loaded ahead of its own. Other builds ignore the variable.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0");
    Cli cli(args("lifetime", profile, QStringLiteral("Stall")), environment);
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() >= 3; }, 120s))
        << cli.all().toStdString();
    // Creating the file is enough; it stays empty and is closed at once.
    QFile(trigger).open(QIODevice::WriteOnly);
    // The next cycle's row blocks the writer in its sync.
    const int mark = sim_.mark();
    const int rows = fileLines(file).size();
    // The row can be read before its sync returns, so a new line shows that the writer has reached
    // the stalled call.
    ASSERT_TRUE(TestSupport::waitFor([&] { return fileLines(file).size() > rows; }, 60s));
    // Further commands show that measuring goes on while the writer hangs, so the signal meets a
    // runner at work.
    ASSERT_TRUE(sim_.waitForCommands(3, sim_.mark(), 60s));
    QElapsedTimer clock;
    clock.start();
    cli.signal(SIGTERM);
    ASSERT_TRUE(cli.finish(60s));
    std::printf("[ stalled  ] runner gone %lld ms after SIGTERM\n", static_cast<long long>(clock.elapsed()));
    // The sync never returns, so a runner that waited for its writer would not end at all. The
    // switch-off must not wait behind it either.
    EXPECT_LE(clock.elapsed(), 20000);
    // Status 1 and not 143: the stop was requested, but not everything reached the disk.
    EXPECT_EQ(cli.exitCode(), 1) << cli.all().toStdString();
    EXPECT_TRUE(switchedOffAfter(mark)) << sim_.commands(mark).join(" | ").toStdString();
    EXPECT_TRUE(cli.err().contains("Not written before the program ended: ")) << cli.all().toStdString();
    EXPECT_TRUE(cli.err().contains("a cycle's rows for Stall Pixel 2 Lifetime.csv"))
        << cli.all().toStdString();
    EXPECT_TRUE(cli.err().contains("the last rows and the end of the run record")) << cli.all().toStdString();
}

TEST_F(CliRun, SwitchOffPutsTheSequenceOnTheWireWhetherOrNotTheSystemAnswers) {
    const int mark = sim_.mark();
    {
        Cli cli({"switch-off", "--address", sim_.address()});
        ASSERT_TRUE(cli.finish(60s));
        EXPECT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
    }
    const QStringList commands = sim_.commands(mark);
    ASSERT_GE(commands.size(), 2);
    // The two commands that matter for the device come first, ahead of the rest of the sequence.
    EXPECT_EQ(commands.mid(0, 2), (QStringList{"smu1 set voltage 0", "smu1 set enabled False"}));
    EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^smartio set luxenable \\d 0$"))).size(),
              12);

    // Nobody at the address: the runner says so, soon.
    SimulatorFixture gone;
    // Started and stopped again to get a well-formed address at which nobody listens any more.
    ASSERT_TRUE(gone.start()) << gone.lastError().toStdString();
    const QString address = gone.address();
    gone.stop();
    Cli cli({"switch-off", "--address", address});
    ASSERT_TRUE(cli.finish(30s));
    // A sequence that nobody received must not pass for a switch-off, hence status 1 and the
    // advice to do it by hand.
    EXPECT_EQ(cli.exitCode(), 1) << cli.all().toStdString();
    EXPECT_TRUE(cli.err().contains(QStringLiteral("switch its output off by hand")))
        << cli.err().toStdString();
}

// Several pixels of clearly different currents: each row lands in its own pixel's file.
TEST(CliLifetime, MultiPixelRowsLandInTheirPixelsFiles) {
    // Stands outside the CliRun fixture because it needs a simulator with a configuration of its
    // own.
    if (!QFile::exists(cliPath()) || !QFile::exists(SimulatorFixture::simulatorPath()))
        GTEST_SKIP() << "quarvel-cli or quarvel-sim not built";
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("resistors.ini"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain resistors: 1.5 mA and 15 uA at the profile's 3 V.
        file.write("[pixel1]\nturn_on_v=1000\nseries_ohm=0\nshunt_ohm=2000\n"
                   "[pixel2]\nturn_on_v=1000\nseries_ohm=0\nshunt_ohm=200000\n");
    }
    SimulatorFixture sim;
    // Spread and noise are off, so the currents follow from the resistances: 3 V / 2000 ohm is 1.5
    // mA and 3 V / 200000 ohm is 15 µA.
    ASSERT_TRUE(sim.start(QStringList{"--noise", "0", "--spread", "0", "--config", config}))
        << sim.lastError().toStdString();
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    // One cycle at the start (several pixels need an interval of a minute or more); the run is
    // then stopped.
    QString section = lifetimeSection("1.0");
    section.replace(QStringLiteral("interval = 0.0"), QStringLiteral("interval = 1.0"));
    const QString profile = writeProfile(dir.path(), section, QStringLiteral("[1, 2]"));
    Cli cli({"lifetime", "--profile", profile, "--address", sim.address(), "--directory", data, "--device",
             "Two"});
    const auto fileOf = [&](int pixel) {
        return data + QStringLiteral("/Two Pixel %1 Lifetime.csv").arg(pixel);
    };
    // Both files are waited for, because the pixels are measured one after the other and the stop
    // must not come between them.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return fileLines(fileOf(1)).size() >= 2 && fileLines(fileOf(2)).size() >= 2; }, 120s))
        << cli.all().toStdString();
    cli.signal(SIGTERM);
    ASSERT_TRUE(cli.finish(60s));
    EXPECT_EQ(cli.exitCode(), 143) << cli.all().toStdString();
    // The currents differ by a factor of 100 and the tolerance is 10 %, so a row in the wrong file
    // cannot pass.
    for (const auto& [pixel, current] : {std::pair{1, 1.5e-3}, std::pair{2, 1.5e-5}}) {
        const QList<QByteArray> rows = fileLines(fileOf(pixel));
        // Exactly the header and one row: the interval of a minute leaves no second cycle before
        // the stop.
        ASSERT_EQ(rows.size(), 2) << pixel << "\n" << cli.all().toStdString();
        for (int i = 1; i < rows.size(); ++i) {
            const double measured = rows[i].split(',').at(2).toDouble();
            EXPECT_NEAR(measured, current, current * 0.1)
                << "pixel " << pixel << ": " << rows[i].toStdString();
        }
    }
}

TEST(CliDiscover, ListsTheSimulatedSystem) {
    if (!QFile::exists(cliPath()) || !QFile::exists(SimulatorFixture::simulatorPath()))
        GTEST_SKIP() << "quarvel-cli or quarvel-sim not built";
    SimulatorFixture sim;
    SimulatorFixture::Options options;
    // The simulator answers searches only if asked to, so the default options would not do.
    options.discovery = true;
    options.args = QStringList{QStringLiteral("--board-number"), QStringLiteral("4711")};
    ASSERT_TRUE(sim.start(options)) << sim.lastError().toStdString();
    Cli cli({QStringLiteral("discover")});
    ASSERT_TRUE(cli.finish(60s));
    EXPECT_EQ(cli.exitCode(), 0) << cli.all().toStdString();
    // Compares whole lines and asks only that this one is there, so other systems that answer the
    // search do not disturb the test.
    EXPECT_TRUE(cli.out().split('\n').contains(QStringLiteral("4711  ") + sim.ip()))
        << cli.out().toStdString();

    // The same search as one JSON document on standard output.
    Cli json({QStringLiteral("discover"), QStringLiteral("--json")});
    ASSERT_TRUE(json.finish(60s));
    EXPECT_EQ(json.exitCode(), 0) << json.all().toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out().toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out().toStdString();
    QJsonObject mine;
    // Picks the simulated system by its board number from whatever was found. Without a match the
    // object stays empty and the checks below fail.
    for (const QJsonValue system : document.object().value(QStringLiteral("systems")).toArray())
        if (system.toObject().value(QStringLiteral("board_number")).toInt() == 4711)
            mine = system.toObject();
    EXPECT_EQ(mine.value(QStringLiteral("address")).toString(), sim.ip()) << json.out().toStdString();
    EXPECT_EQ(mine.value(QStringLiteral("transport")).toString(), QStringLiteral("network"));
    EXPECT_EQ(mine.value(QStringLiteral("answering_address")).toString(), sim.ip());
    // The list has to be present as an array even when it has no entries, so a script can read it
    // without testing for it.
    EXPECT_TRUE(document.object().value(QStringLiteral("permission_denied")).isArray());
}

// --version and --help answer at once, from any working folder, without a test system.
TEST(CliInfo, VersionAndHelp) {
    // Needs the runner alone, so it also runs where the simulator was not built.
    if (!QFile::exists(cliPath()))
        GTEST_SKIP() << "quarvel-cli not built";
    Cli version({QStringLiteral("--version")});
    ASSERT_TRUE(version.finish(30s));
    EXPECT_EQ(version.exitCode(), 0);
    // The whole output is compared: one line with name and version and nothing after it.
    EXPECT_EQ(version.out(), QStringLiteral("quarvel-cli " QUARVEL_VERSION_TEXT "\n"));

    // Asked after a command, help wins over the missing profile and address, which would otherwise
    // be refused.
    Cli help({QStringLiteral("ivl"), QStringLiteral("--help")});
    ASSERT_TRUE(help.finish(30s));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.out().startsWith(QStringLiteral("Usage:"))) << help.out().toStdString();

    // The option exists, but for other commands. It is refused by name and not passed over, and
    // the file is not looked for.
    Cli wrong({QStringLiteral("discover"), QStringLiteral("--profile"), QStringLiteral("x.ini")});
    ASSERT_TRUE(wrong.finish(30s));
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_TRUE(wrong.err().startsWith(QStringLiteral("Option --profile does not apply to discover.")))
        << wrong.err().toStdString();
}

} // namespace
