/*
 * Writes a running test's cycles to its data files through tasks posted to a FileWriter. Rows that
 * stay held are tried again on a timer, and finish() or end() gives them one last try before
 * abandoning them. Each task keeps its own reference to the rows and its own copy of the callback,
 * so tasks still queued for one test are unaffected when begin() sets up the next.
 */
#include "runs/LifetimeRowWriter.h"

#include "runs/FileWriter.h"
#include "runs/LifetimeRows.h"

#include <QFileInfo>

namespace {

// Reports the whole list once when at least one count is positive: 0, 2 is passed on with its
// positions kept, 0, 0 is not.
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
    QStringList names;
    for (const QString& file : files)
        names << QFileInfo(file).fileName();
    what_ = QStringLiteral("a cycle's rows for %1").arg(names.join(QStringLiteral(", ")));
    retry_.start();
}

void LifetimeRowWriter::write(const CycleRecord& cycle) {
    if (!rows_)
        return;
    writer_.post(
        [rows = rows_, told = written_, cycle](MessageSink& sink) { tell(told, rows->append(cycle, sink)); },
        {}, what_);
    // finish() and end() stop the timer, so a cycle written after them starts it again.
    if (!retry_.isActive())
        retry_.start();
}

int LifetimeRowWriter::finish() {
    retry_.stop();
    if (rows_)
        giveUp();
    // Comes before lost(), so that the count takes in what giveUp()'s task abandoned.
    writer_.drain();
    return lost();
}

void LifetimeRowWriter::end(std::function<void(int lost, MessageSink& sink)> after,
                            std::function<void()> then, const QString& what) {
    retry_.stop();
    auto rows = rows_;
    writer_.post(
        [rows, told = written_, after = std::move(after)](MessageSink& sink) {
            if (rows) {
                tell(told, rows->retry(sink));
                rows->abandon(sink);
            }
            // Runs even when begin() was not called, with 0 lost.
            if (after)
                after(rows ? rows->lost() : 0, sink);
        },
        std::move(then), what);
}

int LifetimeRowWriter::held() const {
    return rows_ ? rows_->held() : 0;
}

int LifetimeRowWriter::lost() const {
    return rows_ ? rows_->lost() : 0;
}

void LifetimeRowWriter::retry() {
    // A tick with no held rows posts nothing.
    if (rows_ && rows_->held() > 0)
        writer_.post([rows = rows_, told = written_](MessageSink& sink) { tell(told, rows->retry(sink)); },
                     {}, QStringLiteral("rows held for %1").arg(what_));
}

void LifetimeRowWriter::giveUp() {
    writer_.post([rows = rows_, told = written_](MessageSink& sink) {
        tell(told, rows->retry(sink));
        rows->abandon(sink);
    });
}
