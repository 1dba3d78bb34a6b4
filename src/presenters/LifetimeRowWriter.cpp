/*
 * Turns cycles and retries into jobs for the file writer. Each job holds its own share of the
 * current rows object, so a job still queued from an earlier run keeps working on that run's rows
 * after begin() has replaced them.
 */
#include "presenters/LifetimeRowWriter.h"

#include "presenters/FileWriter.h"
#include "presenters/LifetimeRows.h"

LifetimeRowWriter::LifetimeRowWriter(FileWriter& writer, QObject* parent) : QObject(parent), writer_(writer) {
    retry_.setInterval(RETRY_MS);
    connect(&retry_, &QTimer::timeout, this, &LifetimeRowWriter::retry);
}

LifetimeRowWriter::~LifetimeRowWriter() = default;

void LifetimeRowWriter::begin(const QList<int>& pixels, const QStringList& files) {
    // A last attempt at the previous run's held rows is queued before any job of the new run.
    if (rows_)
        writer_.post([rows = rows_](MessageSink& sink) {
            rows->retry(sink);
            rows->abandon(sink);
        });
    rows_ = std::make_shared<LifetimeRows>(pixels, files);
    retry_.start();
}

void LifetimeRowWriter::write(const CycleRecord& cycle) {
    if (!rows_)
        return;
    writer_.post([rows = rows_, cycle](MessageSink& sink) { rows->append(cycle, sink); });
    // finish() stops the timer, so a cycle written after it has to start the retries again.
    if (!retry_.isActive())
        retry_.start();
}

int LifetimeRowWriter::finish() {
    retry_.stop();
    if (!rows_) {
        writer_.drain();
        return 0;
    }
    writer_.post([rows = rows_](MessageSink& sink) {
        rows->retry(sink);
        rows->abandon(sink);
    });
    writer_.drain();
    // Read only after the drain, when the final retry and abandon have been counted.
    return rows_->lost();
}

int LifetimeRowWriter::held() const {
    return rows_ ? rows_->held() : 0;
}

int LifetimeRowWriter::lost() const {
    return rows_ ? rows_->lost() : 0;
}

void LifetimeRowWriter::retry() {
    if (rows_ && rows_->held() > 0)
        writer_.post([rows = rows_](MessageSink& sink) { rows->retry(sink); });
}
