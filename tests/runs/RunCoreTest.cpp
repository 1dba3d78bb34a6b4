// The run control and the writer thread shared by the window's presenters and quarvel-cli.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "TestSupport.h"
#include "runs/FileWriter.h"
#include "runs/LifetimeRowWriter.h"
#include "runs/LifetimeRows.h"
#include "runs/MessageSink.h"
#include "runs/RunControl.h"
#include "runs/SaveFlow.h"
#include "runs/SweepResults.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"
#include "util/ThreadWorker.h"

namespace {

struct RecordingSink : MessageSink {
    void message(const QString& text) override { lines << "msg: " + text; }
    void failure(const QString& text) override { lines << "red: " + text; }
    QStringList lines;
};

// A model's run as far as stopping goes: it clears its stop request as it begins, then runs until
// the request is seen or a long time has passed.
struct StoppableModel {
    std::atomic<bool> stop{false};
    std::atomic<bool> began{false};
    bool run(const MessageCallback& message) {
        stop = false;
        began = true;
        message(QStringLiteral("running"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return bool(stop);
    }
};

Worker* workerFor(StoppableModel& model) {
    return new Worker([&model](const MessageCallback& message, const DataCallback&, const NextCallback&) {
        return model.run(message);
    });
}

// A stop asked for while the worker still waits for a thread (or is starting up) must not be lost
// when the model clears its request at the beginning of its run.
TEST(RunControl, AStopRequestedBeforeTheRunBeginsStillStopsIt) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<bool> release{false};
    pool.start([&release] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });

    StoppableModel model;
    RunControl control(pool, [&model] { model.stop = true; });
    RecordingSink sink;
    bool stopped = false;
    Worker* worker = workerFor(model);
    QObject::connect(worker->workerSignals(), &WorkerSignals::result,
                     [&](const QVariant& v) { stopped = v.toBool(); });
    control.start(worker, &sink);
    ASSERT_TRUE(control.running());
    control.requestStop();
    EXPECT_TRUE(control.stopRequested());
    release = true;

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !control.running(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(model.began);
    EXPECT_TRUE(stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_EQ(sink.lines, QStringList{"msg: running"});
}

TEST(RunControl, EndsOnceAfterTheRunsLastSignal) {
    QThreadPool pool;
    StoppableModel model;
    RunControl control(pool, [&model] { model.stop = true; });
    QStringList order;
    Worker* worker = workerFor(model);
    QObject::connect(worker->workerSignals(), &WorkerSignals::result, [&] { order << "result"; });
    QObject::connect(&control, &RunControl::ended, [&] { order << "ended"; });
    control.start(worker, nullptr);
    ASSERT_TRUE(TestSupport::waitFor([&] { return bool(model.began); }));
    control.requestStop();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !control.running(); }));
    EXPECT_EQ(order, (QStringList{"result", "ended"}));
}

// Jobs run in the order posted, off the posting thread, and their messages arrive in that order.
TEST(FileWriter, KeepsTheOrderOfJobsAndOfTheirMessages) {
    RecordingSink sink;
    FileWriter writer(sink);
    QStringList ran;
    std::mutex ranMutex;
    const auto gui = std::this_thread::get_id();
    std::atomic<bool> offThread{true};
    for (int i = 0; i < 50; ++i)
        writer.post([&, i](MessageSink& s) {
            if (std::this_thread::get_id() == gui)
                offThread = false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            {
                std::lock_guard<std::mutex> lock(ranMutex);
                ran << QString::number(i);
            }
            s.message(QStringLiteral("job %1").arg(i));
            if (i % 10 == 0)
                s.failure(QStringLiteral("job %1 failed").arg(i));
        });
    writer.drain();
    EXPECT_TRUE(offThread);
    QStringList expectedRan;
    QStringList expectedLines;
    for (int i = 0; i < 50; ++i) {
        expectedRan << QString::number(i);
        expectedLines << QStringLiteral("msg: job %1").arg(i);
        if (i % 10 == 0)
            expectedLines << QStringLiteral("red: job %1 failed").arg(i);
    }
    EXPECT_EQ(ran, expectedRan);
    EXPECT_EQ(sink.lines, expectedLines);
    EXPECT_EQ(writer.pending(), 0);
}

// A job that throws, whatever it throws, is reported in red with the messages it gave before, and
// the jobs after it run: the writer never waits for a job that will not end (the window's close).
TEST(FileWriter, AJobThatThrowsIsReportedAndTheWriterGoesOn) {
    RecordingSink sink;
    auto writer = std::make_unique<FileWriter>(sink);
    writer->post([](MessageSink& s) {
        s.message(QStringLiteral("before"));
        throw std::runtime_error("disk on fire");
    });
    writer->post([](MessageSink&) { throw 42; });
    bool done = false;
    writer->post([](MessageSink& s) { s.message(QStringLiteral("after")); }, [&done] { done = true; });
    writer->drain();
    EXPECT_EQ(writer->pending(), 0);
    ASSERT_EQ(sink.lines.size(), 4) << sink.lines.join(" | ").toStdString();
    EXPECT_EQ(sink.lines[0], "msg: before");
    EXPECT_TRUE(sink.lines[1].startsWith("red: Unexpected error while writing files: "))
        << sink.lines[1].toStdString();
    EXPECT_TRUE(sink.lines[1].endsWith("disk on fire")) << sink.lines[1].toStdString();
    EXPECT_TRUE(sink.lines[2].startsWith("red: Unexpected error while writing files: "));
    EXPECT_EQ(sink.lines[3], "msg: after");
    EXPECT_TRUE(done);
    // Destroying it waits for nothing that is left.
    writer->post([](MessageSink&) { throw std::logic_error("again"); });
    writer.reset();
}

// ---- Lifetime rows that a file refuses for a while ----

const QString LIFE_HEADER = QStringLiteral(
    "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)");

CycleRecord cycleAt(double time, const QList<int>& pixels) {
    CycleRecord record;
    for (int pixel : pixels) {
        PointRecord point;
        point.insert("time", time);
        for (const QString& key : Quantities::recordKeys())
            point.insert(key, pixel + 0.5);
        record.insert(pixel, point);
    }
    return record;
}

// The times of a lifetime file's rows, after checking its header.
QList<double> rowTimes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {-1};
    QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.takeFirst(), LIFE_HEADER.toLatin1() + "\r");
    QList<double> times;
    for (const QByteArray& line : lines)
        if (!line.isEmpty())
            times << line.split(',').first().toDouble();
    return times;
}

// Each pixel's file in a folder of its own, so that one folder can blink while the other stays. A
// folder that goes away is what a network share does when it drops out, and it refuses every write
// whoever the user is (root included), on every system.
struct TwoFolders {
    QTemporaryDir dir;
    QStringList files;
    QString away;
    TwoFolders() {
        for (const char* name : {"one", "two"}) {
            QDir(dir.path()).mkdir(name);
            files << dir.filePath(QStringLiteral("%1/Pixel Lifetime.csv").arg(name));
            FileFunctions::saveToCsv(DataFiles::lifetimeDataHeader(), files.last());
        }
        away = dir.filePath("two-away");
    }
    bool blink(bool gone) {
        return gone ? QDir().rename(dir.filePath("two"), away) : QDir().rename(away, dir.filePath("two"));
    }
};

TEST(LifetimeRows, RowsAFileRefusesAreWrittenLateInOrderAndTheOtherFileKeepsGrowing) {
    TwoFolders folders;
    RecordingSink sink;
    LifetimeRows rows({3, 7}, folders.files);
    rows.append(cycleAt(0, {3, 7}), sink);
    ASSERT_TRUE(folders.blink(true));
    for (int t = 1; t <= 3; ++t) {
        rows.append(cycleAt(t, {3, 7}), sink);
        rows.retry(sink);
    }
    // One line when the outage begins, however many cycles and retries it lasts.
    EXPECT_EQ(sink.lines, QStringList{"red: Error saving data."});
    EXPECT_EQ(rows.held(), 3);
    EXPECT_EQ(rowTimes(folders.files[0]), (QList<double>{0, 1, 2, 3}));

    ASSERT_TRUE(folders.blink(false));
    // The late rows go in as soon as the file takes them, before any newer row.
    rows.retry(sink);
    EXPECT_EQ(rows.held(), 0);
    rows.append(cycleAt(4, {3, 7}), sink);
    EXPECT_EQ(rowTimes(folders.files[1]), (QList<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rowTimes(folders.files[0]), (QList<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sink.lines,
              (QStringList{"red: Error saving data.",
                           "msg: 3 late row(s) written to " + QDir::toNativeSeparators(folders.files[1])}));
    EXPECT_EQ(rows.lost(), 0);

    // A second outage is announced again; rows are written with the next cycle as well.
    ASSERT_TRUE(folders.blink(true));
    rows.append(cycleAt(5, {3, 7}), sink);
    ASSERT_TRUE(folders.blink(false));
    rows.append(cycleAt(6, {3, 7}), sink);
    EXPECT_EQ(rowTimes(folders.files[1]), (QList<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sink.lines.size(), 4);
    EXPECT_EQ(sink.lines[2], "red: Error saving data.");
    EXPECT_EQ(sink.lines[3], "msg: 1 late row(s) written to " + QDir::toNativeSeparators(folders.files[1]));
}

TEST(LifetimeRows, KeepsAtMostItsLimitAndSaysSoOnce) {
    TwoFolders folders;
    RecordingSink sink;
    LifetimeRows rows({1, 2}, folders.files, 3);
    ASSERT_TRUE(folders.blink(true));
    for (int t = 0; t < 6; ++t)
        rows.append(cycleAt(t, {1, 2}), sink);
    const QString two = QDir::toNativeSeparators(folders.files[1]);
    EXPECT_EQ(sink.lines, (QStringList{"red: Error saving data.",
                                       "red: 3 rows are waiting for " + two +
                                           ", as many as are kept; later rows of this file are lost until it "
                                           "can be written again."}));
    EXPECT_EQ(rows.held(), 3);
    EXPECT_EQ(rows.lost(), 3);
    ASSERT_TRUE(folders.blink(false));
    rows.append(cycleAt(6, {1, 2}), sink);
    // The oldest rows are kept: the file has one gap, where the limit was reached.
    EXPECT_EQ(rowTimes(folders.files[1]), (QList<double>{0, 1, 2, 6}));
    EXPECT_EQ(sink.lines.mid(2),
              (QStringList{"msg: 3 late row(s) written to " + two,
                           "red: 3 row(s) of " + two + " were lost while it could not be written."}));
}

TEST(LifetimeRows, RowsStillRefusedAtTheEndAreReportedAsLost) {
    TwoFolders folders;
    RecordingSink sink;
    LifetimeRows rows({1, 2}, folders.files);
    ASSERT_TRUE(folders.blink(true));
    rows.append(cycleAt(0, {1, 2}), sink);
    rows.append(cycleAt(1, {1, 2}), sink);
    // A pixel without a file, and a record that lacks a quantity, cannot be written at all.
    rows.append(cycleAt(2, {5}), sink);
    CycleRecord broken = cycleAt(3, {1});
    broken[1].remove("Luminance");
    rows.append(broken, sink);
    rows.abandon(sink);
    EXPECT_EQ(sink.lines,
              (QStringList{"red: Error saving data.", "red: Error saving data.", "red: Error saving data.",
                           "red: 2 row(s) could not be written to " +
                               QDir::toNativeSeparators(folders.files[1]) + " and are lost."}));
    EXPECT_EQ(rows.held(), 0);
    EXPECT_EQ(rows.lost(), 4);
    EXPECT_EQ(rowTimes(folders.files[0]), (QList<double>{0, 1}));
}

// A link planted where a data file was is never written through: the rows wait instead.
TEST(LifetimeRows, ALinkInPlaceOfTheFileIsNotFollowed) {
    TwoFolders folders;
    RecordingSink sink;
    LifetimeRows rows({1, 2}, folders.files);
    const QString elsewhere = folders.dir.filePath("elsewhere.txt");
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious\n");
    }
    const QString kept = folders.files[1] + ".kept";
    ASSERT_TRUE(QFile::rename(folders.files[1], kept));
    if (!QFile::link(elsewhere, folders.files[1]))
        GTEST_SKIP() << "no symbolic links here";
    rows.append(cycleAt(0, {1, 2}), sink);
    EXPECT_EQ(sink.lines, QStringList{"red: Error saving data."});
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "precious\n");
    ASSERT_TRUE(QFile::remove(folders.files[1]));
    ASSERT_TRUE(QFile::rename(kept, folders.files[1]));
    rows.retry(sink);
    EXPECT_EQ(rowTimes(folders.files[1]), QList<double>{0});
}

// The writer of the tab and of quarvel-cli: rows are offered again on a timer, without waiting for
// the next cycle, and what is still refused at the end is given up and counted.
TEST(LifetimeRowWriter, RetriesOnItsOwnAndCountsWhatNeverArrived) {
    TwoFolders folders;
    RecordingSink sink;
    FileWriter writer(sink);
    LifetimeRowWriter rowWriter(writer);
    rowWriter.begin({1, 2}, folders.files);
    ASSERT_TRUE(folders.blink(true));
    rowWriter.write(cycleAt(0, {1, 2}));
    rowWriter.write(cycleAt(1, {1, 2}));
    ASSERT_TRUE(TestSupport::waitFor([&] { return rowWriter.held() == 2; }));
    ASSERT_TRUE(folders.blink(false));
    ASSERT_TRUE(TestSupport::waitFor([&] { return rowWriter.held() == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(rowTimes(folders.files[1]), (QList<double>{0, 1}));

    ASSERT_TRUE(folders.blink(true));
    rowWriter.write(cycleAt(2, {1, 2}));
    EXPECT_EQ(rowWriter.finish(), 1);
    EXPECT_EQ(sink.lines.last(), "red: 1 row(s) could not be written to " +
                                     QDir::toNativeSeparators(folders.files[1]) + " and are lost.");
    EXPECT_EQ(rowTimes(folders.files[0]), (QList<double>{0, 1, 2}));
}

// ---- What a characterisation run measured ----

PixelRecord pointsUpTo(double lastVolts) {
    PixelRecord record;
    for (const QString& key : Quantities::recordKeys())
        record.insert(key, {});
    for (double v = 0.0; v <= lastVolts; v += 1.0)
        for (const QString& key : Quantities::recordKeys())
            record[key].append(v);
    return record;
}

// The run's signals as the worker delivers them: each pixel announced, then its whole record after
// every point.
void sweep(SweepResults& results, int pixel, int points) {
    results.next(QString::number(pixel));
    for (int i = 0; i < points; ++i)
        results.data(pointsUpTo(i));
}

TEST(SweepResults, ARunThatFailedKeepsEachPixelsLastRecordAndOneThatReturnedItsResults) {
    SweepResults failed;
    sweep(failed, 3, 5);
    sweep(failed, 1, 2);
    // Announced, failed before its first point: no record, no file.
    failed.next(QStringLiteral("2"));
    EXPECT_FALSE(failed.hasReturned());
    EXPECT_EQ(failed.results(), (ResultsByPixel{{3, pointsUpTo(4)}, {1, pointsUpTo(1)}}));
    EXPECT_EQ(failed.points(), 7);
    EXPECT_EQ(failed.savingSoFarMessage(SweepResults::Ending::Failed),
              "Measurement failed; saving the 2 pixel(s) measured so far (7 points).");
    EXPECT_EQ(failed.savingSoFarMessage(SweepResults::Ending::Stopped),
              "Measurement stopped; saving the 2 pixel(s) measured so far (7 points).");

    // A returned run's results stand as returned, with a pixel stopped before its first point.
    SweepResults returned;
    sweep(returned, 1, 3);
    returned.next(QStringLiteral("2"));
    const ResultsByPixel fromRun{{1, pointsUpTo(2)}, {2, pointsUpTo(-1)}};
    returned.returned(fromRun);
    EXPECT_TRUE(returned.hasReturned());
    EXPECT_EQ(returned.results(), fromRun);
    EXPECT_EQ(returned.points(), 3);

    // Records without an announced pixel belong to none.
    SweepResults unannounced;
    unannounced.data(pointsUpTo(1));
    unannounced.next(QStringLiteral("not a pixel"));
    unannounced.data(pointsUpTo(1));
    EXPECT_TRUE(unannounced.results().empty());
}

} // namespace
