#include "runs/LifetimeRowWriter.h"

#include "runs/FileWriter.h"
#include "runs/LifetimeRows.h"

namespace {

void tell(const LifetimeRowWriter::Written& told, const QList<int>& rows) {
    if (!told)
        return;
    for (int n : rows)
        if (n > 0) {
            told(rows);
            return;
        }
}

} // namespace

LifetimeRowWriter::LifetimeRowWriter(FileWriter& writer, QObject* parent) : QObject(parent), writer_(writer) {
    retry_.setInterval(RETRY_MS);
    connect(&retry_, &QTimer::timeout, this, &LifetimeRowWriter::retry);
}

LifetimeRowWriter::~LifetimeRowWriter() = default;

void LifetimeRowWriter::begin(const QList<int>& pixels, const QStringList& files, Written written) {
    if (rows_)
        giveUp();
    rows_ = std::make_shared<LifetimeRows>(pixels, files);
    written_ = std::move(written);
    retry_.start();
}

void LifetimeRowWriter::write(const CycleRecord& cycle) {
    if (!rows_)
        return;
    writer_.post(
        [rows = rows_, told = written_, cycle](MessageSink& sink) { tell(told, rows->append(cycle, sink)); });
    if (!retry_.isActive())
        retry_.start();
}

int LifetimeRowWriter::finish() {
    retry_.stop();
    if (rows_)
        giveUp();
    writer_.drain();
    return lost();
}

int LifetimeRowWriter::held() const {
    return rows_ ? rows_->held() : 0;
}

int LifetimeRowWriter::lost() const {
    return rows_ ? rows_->lost() : 0;
}

void LifetimeRowWriter::retry() {
    if (rows_ && rows_->held() > 0)
        writer_.post([rows = rows_, told = written_](MessageSink& sink) { tell(told, rows->retry(sink)); });
}

void LifetimeRowWriter::giveUp() {
    writer_.post([rows = rows_, told = written_](MessageSink& sink) {
        tell(told, rows->retry(sink));
        rows->abandon(sink);
    });
}
