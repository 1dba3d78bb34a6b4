#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include <QObject>
#include <QThread>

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
    // after every job posted before.
    void post(Job job, std::function<void()> then);

    // Blocks until every posted job has run, then hands their messages to the sink.
    void drain();

    int pending() const;

private:
    void deliver(const QList<std::pair<bool, QString>>& messages, const std::function<void()>& then);

    MessageSink& sink_;
    QThread thread_;
    QObject* runner_ = nullptr; // lives on thread_
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int pending_ = 0;
};
