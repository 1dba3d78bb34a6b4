// A lifetime session against the simulated test system: a stop in every state of a resumed test
// (its rows read back from long files, its run, its end) ends with the switch-off on the wire and
// nothing driving the device after it; a resume whose files cannot be made ready switches off too;
// the record ends after the last row, counting it; the writer's wait at the end has a deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include "InterruptedTest.h"
#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "models/EngineTimings.h"
#include "models/LifeMeasurement.h"
#include "models/ModelMessages.h"
#include "models/SettingsDefaults.h"
#include "runs/CollectingSink.h"
#include "runs/FileWriter.h"
#include "runs/LifetimeJournal.h"
#include "runs/LifetimeReadBack.h"
#include "runs/LifetimeResume.h"
#include "runs/LifetimeSession.h"
#include "runs/RunPointer.h"
#include "runs/RunRecord.h"
#include "runs/SaveFlow.h"
#include "util/ThreadWorker.h"

namespace {

using namespace std::chrono_literals;
using State = LifetimeSession::State;

struct TextSink : MessageSink {
    void message(const QString& text) override { lines << text; }
    void failure(const QString& text) override { lines << "red: " + text; }
    QStringList lines;
};

// A session with everything it runs on, as a driver holds it. The pool goes before the model its
// runs use, the session before the writer it posts to.
struct Driver {
    explicit Driver(std::function<void(WorkerSignals*)> onStarted = {})
        : session(model, pool, writer, sink,
                  LifetimeSession::Hooks{
                      {},
                      [this](const QList<CycleRecord>& cycles) { readBack += int(cycles.size()); },
                      [this, onStarted](WorkerSignals* worker_signals, const SettingsDict*) {
                          QObject::connect(worker_signals, &WorkerSignals::measdata, [this] { ++cycles; });
                          if (onStarted)
                              onStarted(worker_signals);
                      },
                      [this](const LifetimeSession::Ended& e) { ended = e; },
                      {}}) {}
    ~Driver() { pool.waitForDone(); }
    bool waitEnded(std::chrono::milliseconds deadline = 120s) {
        return TestSupport::waitFor([this] { return ended.has_value(); }, deadline);
    }

    TextSink sink;
    LifeMeasurement model;
    QThreadPool pool;
    FileWriter writer{sink};
    int cycles = 0;
    int readBack = 0; // cycles read back for the plot
    std::optional<LifetimeSession::Ended> ended;
    LifetimeSession session;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
        QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
        ASSERT_TRUE(sim_.start(QStringList{QStringLiteral("--noise"), QStringLiteral("0")}))
            << sim_.lastError().toStdString();
    }

    SettingsDict settings(double hours) const {
        SettingsDict s = SettingsDefaults::initialLifetime();
        s.set("SYSTEM", "address", sim_.address());
        s.set("LIFETIME", "duration", hours);
        s.set("LIFETIME", "interval", 0.0);
        s.set("LIFETIME", "hold_v", 3.0);
        s.set("DEVICE", "pixel_list", QList<int>{1, 2});
        s.set("SAVE", "directory", dir_.path());
        s.set("SAVE", "device", "Cut");
        return s;
    }

    // A test of an hour cut off a minute after its start, with `rows` cycles, as a crash leaves it: files
    // with their rows, a record still "running" and a pointer whose process is gone. Returns the record's
    // path.
    QString cutOff(int rows) {
        const InterruptedTest::Made made = InterruptedTest::cutOff(settings(1.0), rows);
        files_ = made.files;
        return made.record;
    }

    std::shared_ptr<RunPointer> claim(const QString& record) const {
        QString reason;
        std::shared_ptr<RunPointer> pointer(RunPointer::claim(RunRecord::read(record), record, &reason));
        EXPECT_NE(pointer, nullptr) << reason.toStdString();
        return pointer;
    }

    // From `mark` on: the last thing on the wire is the whole switch-off sequence, and the device
    // is never driven after it.
    void expectSwitchedOffLast(int mark) const {
        const QStringList commands = sim_.commands(mark);
        const int off = commands.lastIndexOf("smu1 set voltage 0");
        ASSERT_GE(off, 0) << commands.join(" | ").toStdString();
        EXPECT_EQ(commands.value(off + 1), "smu1 set enabled False");
        EXPECT_EQ(commands.size() - off, EngineTimings::kSwitchOff.commands)
            << commands.mid(off).join(" | ").toStdString();
    }

    // A resume that could not go on: only the switch-off reached the device, the run measured
    // nothing, and the test stays interrupted. Returns the one red line that says why.
    QString expectResumeRefusedAndSwitchedOff(Driver& d, int mark, const QString& record) const {
        EXPECT_TRUE(d.waitEnded()) << d.sink.lines.join('\n').toStdString();
        expectSwitchedOffLast(mark);
        EXPECT_EQ(sim_.commands(mark).filter("smu1 set enabled 1").size(), 0);
        EXPECT_TRUE(d.ended && d.ended->resume_failed);
        EXPECT_TRUE(d.ended && !d.ended->measured);
        EXPECT_EQ(RunRecord::read(record).end_reason, RunRecord::Running);
        const QStringList red = d.sink.lines.filter("red: The lifetime test could not be resumed: ");
        EXPECT_EQ(red.size(), 1) << d.sink.lines.join('\n').toStdString();
        return red.value(0);
    }

    SimulatorFixture sim_;
    QTemporaryDir dir_;
    QStringList files_;
};

int wholeRows(const QString& path) {
    return std::max(0, int(TestSupport::fileLines(path).size()) - 1);
}

// A stop asked for in each state of a resumed test, from a read-back of long files on.
struct StopCase {
    const char* name;
    State state;
};

class StopResumed : public Session, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopResumed, EndsWithTheSwitchOffAndNothingDrivingTheDeviceAfterIt) {
    const StopCase& c = GetParam();
    const int rows = 20000; // a long test: its read-back takes a while
    const QString record = cutOff(rows);
    std::atomic<bool> release{false};
    // In the ending case the writer is held once the run has returned, so that the stop lands
    // while the last rows and the record's end wait for it.
    Driver d([&](WorkerSignals* worker_signals) {
        if (c.state == State::Ending)
            QObject::connect(worker_signals, &WorkerSignals::finished, [&] {
                d.writer.post([&release](MessageSink&) {
                    while (!release)
                        std::this_thread::sleep_for(1ms);
                });
            });
    });
    const int mark = sim_.mark();
    d.session.resume(record, RunRecord::read(record), claim(record));
    if (c.state == State::ReadingBack) {
        ASSERT_EQ(d.session.state(), State::ReadingBack);
        d.session.stop();
    } else {
        ASSERT_TRUE(TestSupport::waitFor([&] { return d.cycles >= 1; }, 120s))
            << d.sink.lines.join('\n').toStdString();
        ASSERT_EQ(d.session.state(), State::Running);
        d.session.stop();
        if (c.state == State::Ending) {
            ASSERT_TRUE(TestSupport::waitFor([&] { return d.session.state() == State::Ending; }, 60s));
            d.session.stop();
            release = true;
        }
    }
    ASSERT_TRUE(d.waitEnded()) << d.sink.lines.join('\n').toStdString();
    EXPECT_FALSE(d.session.active());
    expectSwitchedOffLast(mark);
    EXPECT_EQ(d.sink.lines.last(), ModelMessages::measurementStopped())
        << d.sink.lines.join('\n').toStdString();
    // The rows read back reach the plot only when the test goes on.
    EXPECT_EQ(d.readBack, c.state == State::ReadingBack ? 0 : rows);
    EXPECT_EQ(d.ended->reason, RunRecord::Stopped);
    EXPECT_TRUE(d.ended->stopped);
    const RunRecord after = RunRecord::read(record);
    EXPECT_EQ(after.end_reason, RunRecord::Stopped);
    EXPECT_EQ(after.resumed.size(), 1);
    EXPECT_EQ(after.cycles, (QList<int>{wholeRows(files_[0]), wholeRows(files_[1])}));
    if (c.state == State::ReadingBack) {
        // Never driven again: the device only got the switch-off.
        EXPECT_FALSE(d.ended->measured);
        EXPECT_EQ(sim_.commands(mark).filter("smu1 set enabled 1").size(), 0)
            << sim_.commands(mark).join(" | ").toStdString();
        EXPECT_EQ(after.cycles, (QList<int>{rows, rows}));
    } else {
        EXPECT_TRUE(d.ended->measured);
        EXPECT_GT(after.cycles[0], rows);
    }
    // The pointer went with the end (the folder is shared by the tests of this program).
    for (const std::unique_ptr<RunPointer>& left : RunPointer::claimOrphans())
        EXPECT_NE(left->recordPath(), record);
}

INSTANTIATE_TEST_SUITE_P(EveryState, StopResumed,
                         ::testing::Values(StopCase{"ReadingBack", State::ReadingBack},
                                           StopCase{"Running", State::Running},
                                           StopCase{"Ending", State::Ending}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// A new test's last line says how it ended: "finished" at its end, "stopped" after "Abort".
TEST_F(Session, ATestsLastLineSaysWhetherItFinishedOrWasStopped) {
    struct Case {
        const char* name;
        double hours;
        bool abort;
        QString last;
    };
    for (const Case& c : {Case{"end", 0.0005, false, ModelMessages::measurementFinished()},
                          Case{"abort", 1.0, true, ModelMessages::measurementStopped()}}) {
        Driver d;
        d.session.start(settings(c.hours),
                        RunRecord::begin(RunRecord::Kind::Lifetime, "quarvel", settings(c.hours)), true);
        if (c.abort) {
            ASSERT_TRUE(TestSupport::waitFor([&] { return d.cycles >= 1; }, 120s)) << c.name;
            d.session.stop();
        }
        ASSERT_TRUE(d.waitEnded()) << c.name << ": " << d.sink.lines.join('\n').toStdString();
        EXPECT_EQ(d.ended->reached_end, !c.abort) << c.name;
        EXPECT_EQ(d.sink.lines.last(), c.last) << c.name << ": " << d.sink.lines.join('\n').toStdString();
        EXPECT_EQ(d.sink.lines.filter(QRegularExpression("^Measurement (finished|stopped)$")).size(), 1)
            << c.name << ": " << d.sink.lines.join('\n').toStdString();
    }
}

// A resume while the system is not up yet (after a power cut the computer is often back first):
// nothing is driven and nothing touched, not the record, its pointer or a byte of the files; the
// session says why, and the same test resumes once the system answers, counting on from its start.
TEST_F(Session, AResumeWithTheSystemDownTouchesNothingAndGoesOnOnceItIsUp) {
    const QString record = cutOff(3);
    const std::shared_ptr<RunPointer> pointer = claim(record);
    const QStringList paths = QStringList(files_) << record;
    QList<QByteArray> before;
    for (const QString& path : paths)
        before << TestSupport::fileBytes(path);
    sim_.stop();

    Driver d;
    d.session.resume(record, RunRecord::read(record), pointer);
    ASSERT_TRUE(d.waitEnded()) << d.sink.lines.join('\n').toStdString();
    EXPECT_TRUE(d.ended->unreachable.contains("Connection refused")) << d.ended->unreachable.toStdString();
    EXPECT_FALSE(d.ended->began);
    EXPECT_FALSE(d.ended->resume_failed);
    EXPECT_TRUE(d.ended->reason.isEmpty());
    EXPECT_FALSE(d.session.resumed().has_value());
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(TestSupport::fileBytes(paths[i]), before[i]) << paths[i].toStdString();
    EXPECT_EQ(RunRecord::read(record).end_reason, RunRecord::Running);
    // The pointer is still held: no one else takes the test meanwhile.
    QString reason;
    EXPECT_EQ(RunPointer::claim(RunRecord::read(record), record, &reason), nullptr);
    EXPECT_TRUE(d.sink.lines.filter(QRegularExpression("^(red: )?Measurement")).isEmpty())
        << d.sink.lines.join('\n').toStdString();

    ASSERT_TRUE(sim_.restart()) << sim_.lastError().toStdString();
    d.ended.reset();
    d.session.resume(record, RunRecord::read(record), pointer);
    ASSERT_TRUE(TestSupport::waitFor([&] { return d.cycles >= 1; }, 120s))
        << d.sink.lines.join('\n').toStdString();
    ASSERT_TRUE(d.session.resumed().has_value());
    EXPECT_EQ(d.session.resumed()->cycles, 3);
    // Time 0 as the record has it, a minute before the cut-off test was made.
    EXPECT_NEAR(double(d.session.resumed()->origin.secsTo(QDateTime::currentDateTime())), 60.0, 30.0);
    d.session.stop();
    ASSERT_TRUE(d.waitEnded()) << d.sink.lines.join('\n').toStdString();
    EXPECT_TRUE(d.ended->measured);
    EXPECT_TRUE(d.sink.lines.contains(LifetimeResume::resumedText()));
    EXPECT_EQ(d.sink.lines.last(), ModelMessages::measurementStopped());
    const RunRecord after = RunRecord::read(record);
    EXPECT_EQ(after.end_reason, RunRecord::Stopped);
    EXPECT_EQ(after.resumed.size(), 1);
    EXPECT_GT(after.cycles[0], 3);
}

// The files of the test cannot be made ready: the device the cut-off run left powered is switched
// off, the user learns what to do next, and the test stays interrupted for another try.
TEST_F(Session, AResumeWhoseFilesCannotBeMadeReadySwitchesOffAndLeavesTheTestInterrupted) {
    const QString record = cutOff(3);
    ASSERT_TRUE(QFile::remove(files_[1]));
    Driver d;
    const int mark = sim_.mark();
    d.session.resume(record, RunRecord::read(record), claim(record));
    const QString red = expectResumeRefusedAndSwitchedOff(d, mark, record);
    EXPECT_TRUE(red.contains(QDir::toNativeSeparators(files_[1])) || red.contains(files_[1]))
        << red.toStdString();
    EXPECT_TRUE(red.contains("Its system is switched off")) << red.toStdString();
    EXPECT_TRUE(d.sink.lines.contains(LifetimeResume::switchedOffText(sim_.address())))
        << d.sink.lines.join('\n').toStdString();
}

// A line in a data file that the run could not have written refuses the resume with the file and
// the line's number: the device is only switched off, and the test stays interrupted.
TEST_F(Session, AResumeRefusesADataFileLineThatIsNotARowNamingItsNumber) {
    const QString record = cutOff(3);
    QFile file(files_[1]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_GE(lines.size(), 4);
    lines[2] = "12.0,3.0,not a number,1,2,3,4,5\r"; // line 3: the second row
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();
    Driver d;
    const int mark = sim_.mark();
    d.session.resume(record, RunRecord::read(record), claim(record));
    const QString red = expectResumeRefusedAndSwitchedOff(d, mark, record);
    EXPECT_TRUE(red.contains(LifetimeReadBack::badRowText(files_[1], 3))) << red.toStdString();
}

// "Abort" while the files of a new test are being created: the run never starts, nothing reaches
// the instrument, and the record says so.
TEST_F(Session, AStopWhileANewTestsFilesAreCreatedStartsNothing) {
    Driver d;
    const int mark = sim_.mark();
    d.session.start(settings(1.0), RunRecord::begin(RunRecord::Kind::Lifetime, "quarvel", settings(1.0)),
                    true);
    ASSERT_EQ(d.session.state(), State::Starting);
    d.session.stop();
    ASSERT_TRUE(d.waitEnded());
    EXPECT_FALSE(d.ended->began);
    EXPECT_EQ(d.ended->reason, RunRecord::Stopped);
    EXPECT_TRUE(sim_.commands(mark).isEmpty()) << sim_.commands(mark).join(" | ").toStdString();
    EXPECT_EQ(RunRecord::read(dir_.filePath("Settings/Cut Lifetime Run.json")).end_reason,
              RunRecord::Stopped);
}

// A data file that refuses its rows to the end: the rows are given up before the record ends, the
// record counts only what reached the files and says what was lost.
TEST_F(Session, TheRecordEndsAfterTheLastRowAndNamesTheRowsThatNeverArrived) {
    Driver d;
    d.session.start(settings(1.0), RunRecord::begin(RunRecord::Kind::Lifetime, "quarvel", settings(1.0)),
                    true);
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return d.session.dataFiles().size() == 2 && d.cycles >= 2; }, 120s));
    const QStringList files = d.session.dataFiles();
    // A folder in place of the file refuses every write, root's included.
    ASSERT_TRUE(TestSupport::waitFor([&] { return d.writer.pending() == 0; }));
    const int kept = wholeRows(files[0]);
    ASSERT_TRUE(QFile::remove(files[0]));
    ASSERT_TRUE(QDir().mkpath(files[0]));
    const int at = d.cycles;
    ASSERT_TRUE(TestSupport::waitFor([&] { return d.cycles >= at + 2; }, 120s));
    d.session.stop();
    ASSERT_TRUE(d.waitEnded());
    EXPECT_GE(d.ended->lost_rows, 2);
    EXPECT_EQ(d.ended->reason, RunRecord::Stopped);
    ASSERT_TRUE(d.ended->error.has_value());
    EXPECT_EQ(*d.ended->error, LifetimeSession::rowsLostText(d.ended->lost_rows));
    const RunRecord record = RunRecord::read(dir_.filePath("Settings/Cut Lifetime Run.json"));
    EXPECT_EQ(record.end_reason, RunRecord::Stopped);
    EXPECT_EQ(record.error, d.ended->error);
    EXPECT_EQ(record.cycles, (QList<int>{kept, wholeRows(files[1])}));
    EXPECT_EQ(wholeRows(files[1]), d.cycles);
    EXPECT_EQ(kept + d.ended->lost_rows, d.cycles);
}

// A job that never returns (a sync on a hung network folder) does not hold the end past its
// deadline, and what was left unwritten is named.
TEST(FileWriterDeadline, AJobThatBlocksLongerThanTheDeadlineDoesNotHoldTheWaitAndIsNamed) {
    TextSink sink;
    std::atomic<bool> release{false};
    {
        FileWriter writer(sink);
        writer.post(
            [&release](MessageSink&) {
                // Longer than any deadline here: released only once the wait has given up.
                while (!release)
                    std::this_thread::sleep_for(1ms);
            },
            {}, "the rows of a stuck share");
        writer.post([](MessageSink& s) { s.message("late"); }, {}, "a cycle's rows for A.csv");
        writer.post([](MessageSink&) {}, {}, "a cycle's rows for A.csv");
        writer.post([](MessageSink&) {}, {}, "the end of the run record");
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(writer.drain(300ms));
        EXPECT_GE(clock.elapsed(), 300);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(writer.unfinished(),
                  (QStringList{"the rows of a stuck share", "2 x a cycle's rows for A.csv",
                               "the end of the run record"}));
        EXPECT_EQ(FileWriter::unwrittenText(writer.unfinished()),
                  "Not written before the program ended: the rows of a stuck share; 2 x a cycle's rows for "
                  "A.csv; the end of the run record.");
        release = true;
        EXPECT_TRUE(writer.drain(60s));
        EXPECT_TRUE(writer.unfinished().isEmpty());
    }
    EXPECT_EQ(sink.lines, QStringList{"late"});
}

TEST(CollectingSink, HandsOnEveryMessageInOrderWithItsColour) {
    CollectingSink collected;
    EXPECT_TRUE(collected.isEmpty());
    collected.message("one");
    collected.failure("two");
    collected.message("three");
    TextSink sink;
    collected.replayTo(sink);
    EXPECT_EQ(sink.lines, (QStringList{"one", "red: two", "three"}));
}

} // namespace
