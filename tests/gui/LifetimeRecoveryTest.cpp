// A lifetime test in the real window, killed with SIGKILL as a crash or a power cut would end it, and
// the program started again: the question at start-up, "Resume" into the same files, "Switch Off"
// onto the wire, and the run record at every step. The window runs as a program of its own
// (recovery_window) so that it can be killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "models/SettingsDefaults.h"
#include "runs/LifetimeResume.h"
#include "runs/RunPointer.h"
#include "runs/RunRecord.h"

namespace {

using namespace std::chrono_literals;

// Whole lines only (each ending in LF), CR LF cut off.
QList<QByteArray> wholeRows(const QString& path) {
    QByteArray bytes = TestSupport::fileBytes(path);
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    QList<QByteArray> rows = bytes.split('\n');
    rows.removeLast();
    for (QByteArray& row : rows)
        row.chop(1);
    return rows;
}

double timeOf(const QByteArray& row) {
    return row.split(',').first().toDouble();
}

const QByteArray kHeader =
    "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)";

// The window as a process of its own, with the lifetime tab's log written to a file.
class WindowProcess {
public:
    WindowProcess(const QStringList& args, const QString& log) : log_(log) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
        process_.start(TestSupport::binaryPath(QStringLiteral("tests/gui/recovery_window")), args);
    }
    ~WindowProcess() { kill(); }
    // As a crash or a power cut: no chance to write anything more.
    void kill() {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }
    QString log() const { return QString::fromUtf8(TestSupport::fileBytes(log_)); }
    std::string output() const { return output_.toStdString() + "\n--- tab log:\n" + log().toStdString(); }

private:
    QProcess process_;
    QString log_;
    QByteArray output_;
};

class LifetimeRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(TestSupport::binaryPath(QStringLiteral("tests/gui/recovery_window"))) ||
            !QFile::exists(SimulatorFixture::simulatorPath()))
            GTEST_SKIP() << "recovery_window or quarvel-sim not built";
        // The state folder is the program's: same organisation and application.
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
        QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
        ASSERT_TRUE(sim_.start(QStringList{QStringLiteral("--noise"), QStringLiteral("0")}))
            << sim_.lastError().toStdString();
        data_ = dir_.filePath(QStringLiteral("data"));
        QDir().mkpath(data_);
        files_ = QStringList{data_ + QStringLiteral("/OLED 7 Pixel 1 Lifetime.csv"),
                             data_ + QStringLiteral("/OLED 7 Pixel 2 Lifetime.csv")};
        record_ = data_ + QStringLiteral("/Settings/OLED 7 Lifetime Run.json");
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Every key of a lifetime record is there at every step.
    void expectKeys() const {
        const QJsonObject json = QJsonDocument::fromJson(TestSupport::fileBytes(record_)).object();
        for (const char* key :
             {"software", "kind", "started", "ended", "end_reason", "error", "address", "transport",
              "board_number", "riser_id", "host", "user", "settings", "data_files", "resumed", "cycles"})
            EXPECT_TRUE(json.contains(QLatin1String(key))) << key;
    }

    double lastTime() const {
        double last = -1;
        for (const QString& file : files_)
            if (const QList<QByteArray> rows = wholeRows(file); rows.size() > 1)
                last = std::max(last, timeOf(rows.last()));
        return last;
    }

    SimulatorFixture sim_;
    QTemporaryDir dir_;
    QString data_;
    QStringList files_;
    QString record_;
};

TEST_F(LifetimeRecovery, AKilledWindowAsksAtItsNextStartGoesOnInTheSameFilesAndSwitchesOff) {
    // --- A test under way, cut off.
    QList<int> before;
    {
        WindowProcess first({QStringLiteral("start"), sim_.address(), data_, path("first.log")},
                            path("first.log"));
        ASSERT_TRUE(TestSupport::waitFor([&] { return wholeRows(files_[1]).size() >= 3; }, 180s))
            << first.output();
        first.kill();
    }
    expectKeys();
    RunRecord record = RunRecord::read(record_);
    EXPECT_EQ(record.kind, RunRecord::Kind::Lifetime);
    EXPECT_EQ(record.end_reason, RunRecord::Running);
    EXPECT_FALSE(record.ended.has_value());
    EXPECT_TRUE(record.resumed.isEmpty());
    EXPECT_EQ(record.address, sim_.address());
    EXPECT_EQ(record.transport(), "network");
    EXPECT_EQ(record.board_number, 1234); // as the search listed it
    EXPECT_EQ(record.riser_id, 70);       // as the riser lookup found it
    EXPECT_EQ(record.program, "quarvel");
    EXPECT_EQ(record.data_files, (QStringList{"OLED 7 Pixel 1 Lifetime.csv", "OLED 7 Pixel 2 Lifetime.csv"}));
    EXPECT_EQ(record.settings.intList("DEVICE", "pixel_list"), (QList<int>{1, 2}));
    EXPECT_EQ(record.settings.real("LIFETIME", "hold_v"), 3.2);
    EXPECT_EQ(record.settings.real("LIFETIME", "duration"), 0.1);
    EXPECT_EQ(record.settings.text("SAVE", "directory"), data_);
    ASSERT_TRUE(record.time_origin.has_value()); // fixed by the first cycle
    EXPECT_EQ(QDir(RunPointer::folder()).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);

    // The last row of one file was cut off mid-write.
    {
        QFile file(files_[0]);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("999.0,3.2,0.00");
    }
    for (const QString& file : files_)
        before << wholeRows(file).size();
    const double cutAt = lastTime();
    ASSERT_GT(cutAt, 0.0);

    // --- Started again: the question, then "Resume".
    {
        WindowProcess second(
            {QStringLiteral("answer"), QStringLiteral("Resume"), path("q1.txt"), path("second.log")},
            path("second.log"));
        ASSERT_TRUE(TestSupport::waitFor([&] { return QFile::exists(path("q1.txt")); }, 60s))
            << second.output();
        const QString question = QString::fromUtf8(TestSupport::fileBytes(path("q1.txt")));
        EXPECT_TRUE(question.contains(QStringLiteral("Device label: OLED 7"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("Pixels: 1, 2"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("Address: ") + sim_.address()))
            << question.toStdString();
        const QString lastRow = record.time_origin->addMSecs(qint64(cutAt * 1000.0))
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(question.contains(QStringLiteral("Last row written: ") + lastRow))
            << question.toStdString();

        // The test is taken: a second process cannot resume it as well.
        QProcess cli;
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli")),
                  {QStringLiteral("lifetime"), QStringLiteral("--resume"), record_});
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 2);
        EXPECT_TRUE(cli.readAll().contains("Another Quarvel process")) << second.output();

        ASSERT_TRUE(
            TestSupport::waitFor([&] { return second.log().contains(LifetimeResume::resumedText()); }, 60s))
            << second.output();
        ASSERT_TRUE(TestSupport::waitFor(
            [&] {
                return wholeRows(files_[0]).size() >= before[0] + 2 &&
                       wholeRows(files_[1]).size() >= before[1] + 2;
            },
            180s))
            << second.output();
        record = RunRecord::read(record_);
        EXPECT_EQ(record.end_reason, RunRecord::Running);
        EXPECT_EQ(record.resumed.size(), 1);
        expectKeys();
        second.kill();
    }
    for (int i = 0; i < files_.size(); ++i) {
        const QByteArray bytes = TestSupport::fileBytes(files_[i]);
        EXPECT_FALSE(bytes.contains("999.0,3.2,0.00,")) << "the cut row is gone";
        const QList<QByteArray> rows = wholeRows(files_[i]);
        EXPECT_EQ(rows.first(), kHeader);
        EXPECT_EQ(rows.count(kHeader), 1);
        double previous = -1;
        for (int r = 1; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].split(',').size(), 8) << rows[r].toStdString();
            EXPECT_GT(timeOf(rows[r]), previous) << rows[r].toStdString();
            previous = timeOf(rows[r]);
        }
        // The rows after the resume go on from the first run's time 0: the outage is a gap.
        ASSERT_GT(rows.size(), before[i]);
        EXPECT_GT(timeOf(rows[before[i]]), cutAt);
    }

    // --- Started again: "Switch Off".
    const int mark = sim_.mark();
    {
        WindowProcess third(
            {QStringLiteral("answer"), QStringLiteral("Switch Off"), path("q2.txt"), path("third.log")},
            path("third.log"));
        ASSERT_TRUE(TestSupport::waitFor([&] { return QFile::exists(path("q2.txt")); }, 60s))
            << third.output();
        ASSERT_TRUE(TestSupport::waitFor(
            [&] {
                try {
                    return RunRecord::read(record_).end_reason == RunRecord::Interrupted;
                } catch (...) {
                    return false;
                }
            },
            60s))
            << third.output();
        EXPECT_TRUE(TestSupport::waitFor(
            [&] { return third.log().contains(LifetimeResume::switchedOffText(sim_.address())); }, 30s))
            << third.output();
        third.kill();
    }
    const QStringList commands = sim_.commands(mark);
    const int zero = commands.indexOf(QStringLiteral("smu1 set voltage 0"));
    ASSERT_GE(zero, 0) << commands.join('\n').toStdString();
    EXPECT_EQ(commands.value(zero + 1), QStringLiteral("smu1 set enabled False"));
    for (int sensor : {0, 1})
        EXPECT_EQ(commands.count(QStringLiteral("smartio set luxenable %1 0").arg(sensor)), 6);
    // Nothing but the switch-off: the window's start-up does not drive the system.
    EXPECT_EQ(commands.filter(QStringLiteral("smu1 set enabled 1")).size(), 0);

    expectKeys();
    record = RunRecord::read(record_);
    EXPECT_EQ(record.end_reason, RunRecord::Interrupted);
    EXPECT_TRUE(record.ended.has_value());
    EXPECT_FALSE(record.error.has_value());
    EXPECT_EQ(record.resumed.size(), 1);
    EXPECT_EQ(record.cycles, (QList<int>{wholeRows(files_[0]).size() - 1, wholeRows(files_[1]).size() - 1}));
    EXPECT_TRUE(QDir(RunPointer::folder()).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
}

// A record planted in a shared save folder, naming files of that folder that are not a lifetime
// test's own: the question comes, but "Resume" is refused with a red line naming the file, the
// files keep every byte and the system is not driven.
TEST_F(LifetimeRecovery, APlantedRecordIsRefusedAtResumeAndTouchesNothing) {
    SettingsDict settings = SettingsDefaults::initialLifetime();
    settings.set("SYSTEM", "address", sim_.address());
    settings.set("DEVICE", "pixel_list", QList<int>{1});
    settings.set("SAVE", "directory", data_);
    settings.set("SAVE", "device", QStringLiteral("OLED 7"));
    RunRecord planted = RunRecord::begin(RunRecord::Kind::Lifetime, QStringLiteral("quarvel"), settings);
    planted.data_files = QStringList{QStringLiteral("notes.txt")};
    planted.cycles = QList<int>{1};
    QDir().mkpath(data_ + QStringLiteral("/Settings"));
    planted.write(record_);
    const QString notes = data_ + QStringLiteral("/notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("my notes\nnot a row, and no line end");
    }
    const QByteArray bytes = TestSupport::fileBytes(notes);
    {
        // As a window that crashed would leave it: a pointer whose process is gone.
        QString reason;
        ASSERT_NE(RunPointer::claim(planted, record_, &reason), nullptr) << reason.toStdString();
    }
    const int mark = sim_.mark();
    WindowProcess window({QStringLiteral("answer"), QStringLiteral("Resume"), path("q.txt"), path("w.log")},
                         path("w.log"));
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return window.log().contains(QStringLiteral("The lifetime test could not be resumed")); }, 60s))
        << window.output();
    EXPECT_TRUE(window.log().contains(QStringLiteral("\"notes.txt\""))) << window.output();
    EXPECT_FALSE(window.log().contains(LifetimeResume::resumedText())) << window.output();
    EXPECT_EQ(TestSupport::fileBytes(notes), bytes);
    EXPECT_EQ(RunRecord::read(record_).end_reason, RunRecord::Running);
    EXPECT_TRUE(sim_.commands(mark).filter(QStringLiteral("smu1 set enabled")).isEmpty())
        << sim_.commands(mark).join('\n').toStdString();
    window.kill();
    // The pointer stays for the next start (the window asks again); this test takes it away.
    for (std::unique_ptr<RunPointer>& pointer : RunPointer::claimOrphans())
        pointer->remove();
}

} // namespace
