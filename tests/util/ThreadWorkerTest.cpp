// The worker on a real QThreadPool: what reaches the receivers' thread, in which order, as which
// values, and how long the signals object lives.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QThreadPool>

#include "TestSupport.h"
#include "common/Errors.h"
#include "common/Records.h"
#include "common/SettingsDict.h"
#include "util/ThreadWorker.h"

using TestSupport::waitFor;

namespace {

// Records every signal of one worker as "name:payload", in the order the GUI thread sees them,
// and checks that each arrives on the receiving thread.
struct Journal {
    // One list for all signals, so the order between different signals can be checked. Results and
    // records appear here by name alone; their values are in the lists below.
    QStringList events;
    QList<QVariant> results;
    QList<QVariant> records;
    QList<ErrorReport> errors;
    // note() can clear this but not set it, so a single delivery on the wrong thread is
    // remembered.
    bool allOnReceiverThread = true;

    // Passing context as the receiver makes emissions from a pool thread queue up for the thread
    // context lives on. The lambdas keep the address of this journal, so it must stay in place
    // while signals can still arrive; assigning a fresh Journal to it is fine, since that changes
    // the contents and not the address.
    void attach(WorkerSignals* s, QObject* context) {
        auto note = [this](const QString& event) {
            if (QThread::currentThread() != qApp->thread())
                allOnReceiverThread = false;
            events << event;
        };
        QObject::connect(s, &WorkerSignals::message, context,
                         [note](const QString& t) { note("message:" + t); });
        QObject::connect(s, &WorkerSignals::next_signal, context,
                         [note](const QString& t) { note("next:" + t); });
        QObject::connect(s, &WorkerSignals::measdata, context, [this, note](const QVariant& r) {
            records << r;
            note("measdata");
        });
        QObject::connect(s, &WorkerSignals::result, context, [this, note](const QVariant& v) {
            results << v;
            note("result");
        });
        QObject::connect(s, &WorkerSignals::error, context, [this, note](const ErrorReport& e) {
            errors << e;
            note("error:" + e.error_type);
        });
        QObject::connect(s, &WorkerSignals::finished, context, [note] { note("finished"); });
    }
};

class ThreadWorkerTest : public ::testing::Test {
protected:
    // Starts the worker on the pool and waits until `finished` has reached this thread.
    void runToEnd(Worker* worker) {
        // The spy and the journal must be connected before the start: from then on the pool owns
        // the worker, may run it at once and deletes it afterwards, so the pointer must not be
        // used again.
        QSignalSpy finished(worker->workerSignals(), &WorkerSignals::finished);
        journal.attach(worker->workerSignals(), &context);
        pool.start(worker);
        ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
        // Anything emitted after `finished` would arrive within this extra turn of the loop.
        waitFor([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(finished.count(), 1);
    }

    QThreadPool pool;
    // Receiver of the journal's connections. It is created on the test's thread, which is why
    // queued signals are delivered there, and only while that thread processes events.
    QObject context;
    Journal journal;
};

TEST_F(ThreadWorkerTest, ReturnAfterProgressReportsInOrderThenResultThenFinished) {
    // The values given to the Worker after the function fill its first parameters, here prefix and
    // count. The three callbacks follow in the order message, data, next.
    auto run = [](const QString& prefix, int count, const MessageCallback& message, const DataCallback& data,
                  const NextCallback& next) {
        for (int i = 1; i <= count; ++i) {
            next(QString::number(i));
            message(prefix + QString::number(i));
            PointRecord record{{"voltage", double(i)}};
            data(QVariant::fromValue(record));
        }
        return QStringLiteral("done");
    };
    runToEnd(new Worker(run, QStringLiteral("Measuring pixel "), 3));

    const QStringList expected{"next:1",
                               "message:Measuring pixel 1",
                               "measdata",
                               "next:2",
                               "message:Measuring pixel 2",
                               "measdata",
                               "next:3",
                               "message:Measuring pixel 3",
                               "measdata",
                               "result",
                               "finished"};
    // Comparing the whole list checks how the signals interleave: next, message and measdata for
    // each i, and none of them held back until after the result.
    EXPECT_EQ(journal.events, expected);
    EXPECT_TRUE(journal.allOnReceiverThread);
    ASSERT_EQ(journal.results.size(), 1);
    EXPECT_EQ(journal.results[0].toString(), "done");
    ASSERT_EQ(journal.records.size(), 3);
    EXPECT_EQ(journal.records[2].value<PointRecord>().at("voltage"), 3.0);
}

TEST_F(ThreadWorkerTest, FailureBeforeAnyProgressGivesOnlyErrorThenFinished) {
    // The declared bool return type makes this a run that has a value to give, so the missing
    // result event is down to the throw.
    auto run = [](const SettingsDict&, const MessageCallback&, const DataCallback&,
                  const NextCallback&) -> bool {
        throw SettingsError(QStringLiteral("Voltage increment cannot be zero."));
    };
    runToEnd(new Worker(run, SettingsDict{}));

    EXPECT_EQ(journal.events, (QStringList{"error:SettingsError", "finished"}));
    ASSERT_EQ(journal.errors.size(), 1);
    const ErrorReport& report = journal.errors[0];
    EXPECT_EQ(report.error_type, "SettingsError");
    EXPECT_EQ(report.error_value, "Voltage increment cannot be zero.");
    // A real trace: several frames, and the last line names the kind and the message.
    EXPECT_GE(report.full_traceback.count('\n'), 3);
    EXPECT_TRUE(report.full_traceback.endsWith("SettingsError: Voltage increment cannot be zero.\n"))
        << report.full_traceback.toStdString();
}

TEST_F(ThreadWorkerTest, EveryMessageArrivesInOrderBeforeTheErrorReport) {
    auto run = [](const MessageCallback& message, const DataCallback&, const NextCallback&) {
        for (int i = 0; i < 200; ++i)
            message(QString::number(i));
        throw ConnectionError(QStringLiteral("Connection refused"));
    };
    runToEnd(new Worker(run));

    // 200 messages, one error and finished make 202 events, so the error sits at index 200 and
    // finished at 201.
    ASSERT_EQ(journal.events.size(), 202);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(journal.events[i], "message:" + QString::number(i));
    EXPECT_EQ(journal.events[200], "error:ConnectionError");
    EXPECT_EQ(journal.events[201], "finished");
    EXPECT_TRUE(journal.results.isEmpty());
}

// False and an empty map are ordinary results. If they were dropped, a receiver could not tell
// such a run from one that gave no value at all.
TEST_F(ThreadWorkerTest, FalseAndEmptyResultsAreEmittedLikeAnyOtherValue) {
    auto falseRun = [](const MessageCallback& message, const DataCallback&, const NextCallback&) {
        message("Error communicating with system.");
        return false;
    };
    runToEnd(new Worker(falseRun));
    EXPECT_EQ(journal.events,
              (QStringList{"message:Error communicating with system.", "result", "finished"}));
    ASSERT_EQ(journal.results.size(), 1);
    // Needed before toBool(), which also returns false for an invalid QVariant.
    EXPECT_TRUE(journal.results[0].canConvert<bool>());
    EXPECT_FALSE(journal.results[0].toBool());
    EXPECT_TRUE(journal.errors.isEmpty());

    // Empties the journal so that the second run's events can be compared on their own.
    journal = Journal{};
    auto emptyRun = [](const MessageCallback&, const DataCallback&, const NextCallback&) {
        return ResultsByPixel{};
    };
    runToEnd(new Worker(emptyRun));
    EXPECT_EQ(journal.events, (QStringList{"result", "finished"}));
    ASSERT_EQ(journal.results.size(), 1);
    // value() on a QVariant of another type gives a default-built, empty map, so without this
    // check the next line could pass by accident.
    ASSERT_TRUE(journal.results[0].canConvert<ResultsByPixel>());
    EXPECT_TRUE(journal.results[0].value<ResultsByPixel>().empty());
}

// The journal is not reset between the two runs, so errors[0] belongs to the first and errors[1]
// to the second. A thrown int carries no message, so for it the test asks only for some type name
// and some trace.
TEST_F(ThreadWorkerTest, FailuresOfForeignKindsAreReportedToo) {
    runToEnd(new Worker([](const MessageCallback&, const DataCallback&, const NextCallback&) {
        throw std::runtime_error("disk full");
    }));
    runToEnd(new Worker([](const MessageCallback&, const DataCallback&, const NextCallback&) { throw 42; }));
    ASSERT_EQ(journal.errors.size(), 2);
    EXPECT_EQ(journal.errors[0].error_type, "std::runtime_error");
    EXPECT_EQ(journal.errors[0].error_value, "disk full");
    EXPECT_FALSE(journal.errors[1].error_type.isEmpty());
    EXPECT_FALSE(journal.errors[1].full_traceback.isEmpty());
    EXPECT_EQ(journal.events.count("finished"), 2);
}

TEST_F(ThreadWorkerTest, RecordsArriveAsCopiesOfTheirStateAtEmission) {
    // The run keeps growing the same record right after each emission, as a sweep does.
    auto run = [](const MessageCallback&, const DataCallback& data, const NextCallback&) {
        PixelRecord record;
        for (int i = 0; i < 500; ++i) {
            record["Current"].append(i);
            data(QVariant::fromValue(record));
        }
        return record["Current"].size();
    };
    runToEnd(new Worker(run));
    ASSERT_EQ(journal.records.size(), 500);
    for (int i = 0; i < 500; ++i) {
        // Record i must hold i + 1 values ending in i: record 0 has the one value 0, record 499
        // has 500 values. If the emissions shared one record, the early ones would show values
        // appended later.
        const QVector<double> values = journal.records[i].value<PixelRecord>().at("Current");
        ASSERT_EQ(values.size(), i + 1);
        ASSERT_EQ(values.back(), double(i));
    }
}

TEST_F(ThreadWorkerTest, SignalsObjectOutlivesTheRunnableUntilFinishedIsDelivered) {
    auto run = [](const MessageCallback& message, const DataCallback&, const NextCallback&) {
        message("last words");
        return 1;
    };
    auto* worker = new Worker(run);
    // A QPointer turns null when its object is deleted, so the test can follow the object's
    // lifetime without owning it. It is taken before the start because the worker can't be asked
    // afterwards.
    QPointer<WorkerSignals> signalsObject = worker->workerSignals();
    QObject* seenSender = nullptr;
    // Reads the pointer from inside the delivery of finished: a value other than null shows that
    // the object still existed at that moment.
    QObject::connect(signalsObject, &WorkerSignals::finished, &context,
                     [&] { seenSender = signalsObject.data(); });
    journal.attach(signalsObject, &context);
    pool.start(worker);
    // The pool has run and disposed of the runnable, but this thread has not processed any event.
    ASSERT_TRUE(pool.waitForDone(10000));
    // The queued signals have not been delivered yet, so the object must still be there although
    // its worker is gone.
    ASSERT_FALSE(signalsObject.isNull());
    ASSERT_TRUE(waitFor([&] { return journal.events.contains("finished"); }));
    EXPECT_NE(seenSender, nullptr);
    EXPECT_EQ(journal.events, (QStringList{"message:last words", "result", "finished"}));
    // Once delivered, the signals object goes away instead of leaking.
    EXPECT_TRUE(waitFor([&] { return signalsObject.isNull(); }));
}

TEST_F(ThreadWorkerTest, EveryReceiverGetsFinishedWhileTheGuiThreadKeepsRunning) {
    // The GUI thread turns its event loop all the time, as the application does: the signals object
    // must not be disposed of while the pool thread is still delivering `finished` to later receivers.
    constexpr int kRuns = 100;
    // With 20 receivers on each of 100 workers, 2000 deliveries are expected. Many receivers
    // lengthen the time one emission takes, and many runs give a disposal that comes too early
    // more chances to show.
    constexpr int kReceivers = 20;
    int delivered = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto* worker =
            new Worker([](const MessageCallback&, const DataCallback&, const NextCallback&) { return 0; });
        // The connections go through context, so the increments run on this thread one after
        // another and the plain int needs no lock.
        for (int r = 0; r < kReceivers; ++r)
            QObject::connect(worker->workerSignals(), &WorkerSignals::finished, &context,
                             [&] { ++delivered; });
        pool.start(worker);
    }
    EXPECT_TRUE(waitFor([&] { return delivered == kRuns * kReceivers; }, std::chrono::seconds(30)));
    ASSERT_TRUE(pool.waitForDone(10000));
    // The wait above ends as soon as the count reaches 2000. This extra turn lets surplus
    // deliveries arrive, so that the last comparison would notice them.
    waitFor([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(delivered, kRuns * kReceivers);
}

TEST_F(ThreadWorkerTest, WorkerThatNeverRunsDisposesOfItsSignals) {
    QPointer<WorkerSignals> signalsObject;
    {
        // Lives on the stack and is not given to a pool, so leaving the scope is the only event
        // that can lead to the disposal of its signals object.
        Worker worker([](const MessageCallback&, const DataCallback&, const NextCallback&) {});
        signalsObject = worker.workerSignals();
    }
    EXPECT_TRUE(waitFor([&] { return signalsObject.isNull(); }));
}

} // namespace
