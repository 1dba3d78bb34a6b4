#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <QObject>
#include <QStringList>
#include <QThread>

class CollectingSink;
class MessageSink;

// Runs file jobs on a thread of its own, one after another in the order they were posted, so that
// syncing rows to the disk never holds up the thread that posts them. The messages a job gives are
// passed to the sink on the posting thread, in the order of the jobs and, within a job, in the
// order given. A job that throws is reported (its trace in the log, a red line to the sink) and the
// next job runs: nothing a job does can leave the writer waiting for it.
class FileWriter : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(MessageSink& sink)>;

    // The sink is used on this object's thread only and must outlive it.
    explicit FileWriter(MessageSink& sink, QObject* parent = nullptr);
    // Finishes every posted job first; their messages are dropped.
    ~FileWriter() override;

    void post(Job job);
    // The same, then `then` on this object's thread once the job's messages have been handed over:
    // what a job finds out can be used where it was asked for. An empty job only orders `then`
    // after every job posted before. `what` names what the job writes, for the user to learn what
    // was left unwritten when the program cannot wait for it ("the run record ...").
    void post(Job job, std::function<void()> then, QString what = {});

    // Blocks until every posted job has run, then hands their messages to the sink.
    void drain();
    // The same, for at most `deadline` (a sync on a hung network folder can block for minutes):
    // true when every job has run. Their messages are handed over either way, as far as they came.
    bool drain(std::chrono::milliseconds deadline);

    int pending() const;
    // "Not written before the program ended: ...", naming what unfinished() lists.
    static QString unwrittenText(const QStringList& what);
    // What the jobs not run yet write, in posting order, repeated names told once with their
    // number ("12 x a cycle's rows for ..."); jobs posted without a name are counted as "file work".
    QStringList unfinished() const;

private:
    void deliver(const CollectingSink& messages, const std::function<void()>& then);

    MessageSink& sink_;
    QThread thread_;
    QObject* runner_ = nullptr; // lives on thread_
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int pending_ = 0;
    std::deque<QString> names_; // of the jobs not run yet, oldest first
};
