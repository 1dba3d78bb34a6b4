/*
 * Runs posted jobs one by one on a worker thread and brings their messages back to the thread of
 * the FileWriter. post() queues a job on runner_, which lives on the worker; the job fills a
 * CollectingSink, and deliver() is then queued back to replay it into the real sink. The mutex
 * guards pending_ and names_, which both threads touch, and idle_ wakes those waiting for the
 * count to reach 0.
 */
#include "runs/FileWriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QStringList>

#include "common/ErrorReport.h"
#include "common/Logger.h"
#include "runs/CollectingSink.h"
#include "runs/MessageSink.h"

namespace {

const Logger& log() {
    static const Logger logger(QStringLiteral("runs.FileWriter"));
    return logger;
}

// A job that fails in a way it did not handle itself: the trace goes to the log, a red line to the
// sink, and the writer goes on with the next job.
void reportFailure(const ErrorReport& report, MessageSink& sink) {
    log().error(report.lines.join(QString()));
    sink.failure(QStringLiteral("Unexpected error while writing files: %1: %2")
                     .arg(report.error_type, report.error_value));
}

} // namespace

FileWriter::FileWriter(MessageSink& sink, QObject* parent) : QObject(parent), sink_(sink) {
    thread_.setObjectName(QStringLiteral("FileWriter"));
    runner_ = new QObject;
    runner_->moveToThread(&thread_);
    // runner_ has no parent, since an object with one cannot be moved to another thread; it is
    // deleted when the thread finishes.
    connect(&thread_, &QThread::finished, runner_, &QObject::deleteLater);
    thread_.start();
}

FileWriter::~FileWriter() {
    {
        // Waits before quit(), which would end the event loop with jobs still queued.
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }
    thread_.quit();
    thread_.wait();
}

void FileWriter::post(Job job) {
    post(std::move(job), {});
}

void FileWriter::post(Job job, std::function<void()> then, QString what) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the job is queued, so the worker cannot lower the count first.
        ++pending_;
        names_.push_back(std::move(what));
    }
    QMetaObject::invokeMethod(
        runner_,
        [this, job = std::move(job), then = std::move(then)] {
            CollectingSink collected;
            try {
                if (job)
                    job(collected);
            } catch (const std::exception& e) {
                reportFailure(ErrorReport::fromException(e), collected);
            } catch (...) {
                reportFailure(ErrorReport::unknown(), collected);
            }
            // Queued before the count drops: whoever sees pending_ at 0 can rely on the messages
            // being in this object's event queue already.
            QMetaObject::invokeMethod(
                this, [this, collected, then] { deliver(collected, then); }, Qt::QueuedConnection);
            std::lock_guard<std::mutex> lock(mutex_);
            names_.pop_front();
            if (--pending_ == 0)
                idle_.notify_all();
        },
        Qt::QueuedConnection);
}

void FileWriter::drain() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }
    // Runs the queued deliver() calls now instead of waiting for the event loop, so this must be
    // called on the object's own thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool FileWriter::drain(std::chrono::milliseconds deadline) {
    bool idle = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Yields the state of the condition at the deadline, so false means that at least one job
        // is unfinished.
        idle = idle_.wait_for(lock, deadline, [this] { return pending_ == 0; });
    }
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return idle;
}

// Joins neighbouring equal names only, which keeps the posting order. The names A, A, B, A become
// "2 x A", "B", "A". A job that is still running is listed too, as its name goes only after it has
// run.
QStringList FileWriter::unfinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList told;
    for (std::size_t i = 0; i < names_.size();) {
        const QString name = names_[i].isEmpty() ? QStringLiteral("file work") : names_[i];
        std::size_t same = i + 1;
        while (same < names_.size() &&
               (names_[same].isEmpty() ? QStringLiteral("file work") : names_[same]) == name)
            ++same;
        const std::size_t count = same - i;
        told << (count > 1 ? QStringLiteral("%1 x %2").arg(count).arg(name) : name);
        i = same;
    }
    return told;
}

QString FileWriter::unwrittenText(const QStringList& what) {
    return QStringLiteral("Not written before the program ended: %1.").arg(what.join(QStringLiteral("; ")));
}

int FileWriter::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

void FileWriter::deliver(const CollectingSink& messages, const std::function<void()>& then) {
    // A job's messages travel back from the writer thread as one batch.
    messages.replayTo(sink_);
    // Comes after the replay, so the follow-up finds the job's messages already in the sink.
    if (then)
        then();
}
