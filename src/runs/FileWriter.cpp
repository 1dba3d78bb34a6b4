#include "runs/FileWriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>

#include "common/ErrorReport.h"
#include "common/Logger.h"
#include "runs/MessageSink.h"

namespace {

const Logger& log() {
    static const Logger logger(QStringLiteral("presenters.FileWriter"));
    return logger;
}

// Collects a job's messages on the writer thread; they travel back as one batch.
class CollectingSink : public MessageSink {
public:
    void message(const QString& text) override { lines.append({false, text}); }
    void failure(const QString& text) override { lines.append({true, text}); }
    QList<std::pair<bool, QString>> lines;
};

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
    connect(&thread_, &QThread::finished, runner_, &QObject::deleteLater);
    thread_.start();
}

FileWriter::~FileWriter() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }
    thread_.quit();
    thread_.wait();
}

void FileWriter::post(Job job) {
    post(std::move(job), {});
}

void FileWriter::post(Job job, std::function<void()> then) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++pending_;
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
            QMetaObject::invokeMethod(
                this, [this, lines = collected.lines, then] { deliver(lines, then); }, Qt::QueuedConnection);
            std::lock_guard<std::mutex> lock(mutex_);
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
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int FileWriter::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

void FileWriter::deliver(const QList<std::pair<bool, QString>>& messages, const std::function<void()>& then) {
    for (const auto& [failed, text] : messages) {
        if (failed)
            sink_.failure(text);
        else
            sink_.message(text);
    }
    if (then)
        then();
}
