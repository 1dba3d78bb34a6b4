// The run control and the writer thread shared by the window's presenters and quarvel-cli.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "TestSupport.h"
#include "presenters/FileWriter.h"
#include "presenters/MessageSink.h"
#include "presenters/RunControl.h"
#include "presenters/SaveFlow.h"
#include "presenters/SweepResults.h"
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

// Appending a cycle through the writer: a file that cannot be written gives one "Error saving data."
// per cycle and the other files keep growing; the next cycle tries that file again.
TEST(FileWriter, LifetimeRowsKeepGoingPastAnUnwritableFile) {
    QTemporaryDir dir;
    const QStringList files{dir.filePath("a.csv"), dir.filePath("missing/b.csv"), dir.filePath("c.csv")};
    RecordingSink sink;
    {
        FileWriter writer(sink);
        for (int cycle = 0; cycle < 3; ++cycle) {
            CycleRecord record;
            for (int pixel : {1, 2, 3}) {
                PointRecord point;
                point.insert("time", cycle * 60.0);
                for (const QString& key : Quantities::recordKeys())
                    point.insert(key, 1.0);
                record.insert(pixel, point);
            }
            if (cycle == 2) {
                ASSERT_TRUE(QDir(dir.path()).mkdir("missing"));
            }
            writer.post([record, files](MessageSink& s) { SaveFlow::appendLifetimeCycle(record, files, s); });
            writer.drain();
        }
    }
    EXPECT_EQ(sink.lines, (QStringList{"red: Error saving data.", "red: Error saving data."}));
    auto rows = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("\r\n") : -1;
    };
    EXPECT_EQ(rows(files[0]), 3);
    EXPECT_EQ(rows(files[1]), 1);
    EXPECT_EQ(rows(files[2]), 3);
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
