/*
 * Keeps the record of a lifetime test on disk in step with the running test, so that it can be
 * resumed after a crash. begin() starts a new record and claims a pointer to it, while resume()
 * and adopt() carry on with an existing one. Later calls change record_ in memory and, except for
 * rowsWritten(), save it through write(). A failed save is reported to the sink and does not stop
 * the test; the change stays in memory and goes out with the next save that succeeds. end() closes
 * the record and then removes the pointer.
 */
#include "runs/LifetimeJournal.h"

#include <QFileInfo>
#include <QVector>

#include "common/Errors.h"
#include "common/Logger.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "util/FilePathCheck.h"

namespace {
const Logger& log() {
    static const Logger logger(QStringLiteral("runs.LifetimeJournal"));
    return logger;
}
} // namespace

LifetimeJournal::LifetimeJournal(RunRecord record, QString path, std::shared_ptr<RunPointer> pointer)
    : record_(std::move(record)), path_(std::move(path)), pointer_(std::move(pointer)) {}

LifetimeJournal::~LifetimeJournal() = default;

std::unique_ptr<LifetimeJournal> LifetimeJournal::begin(RunRecord record, const QString& settingsFile,
                                                        const QStringList& dataFiles, MessageSink& sink) {
    // Only bare file names are kept, without their folders, and each file gets a row count
    // starting at 0, so data_files and cycles match by index.
    record.data_files.clear();
    for (const QString& file : dataFiles)
        record.data_files << QFileInfo(file).fileName();
    record.cycles = QVector<int>(record.data_files.size(), 0).toList();
    if (settingsFile.isEmpty()) {
        // No "Settings" folder to put it in; that failure has been reported already.
        sink.failure(recordFailed() +
                     QStringLiteral(" It goes beside the settings file, which could not be written. The test "
                                    "goes on, but cannot be resumed after a crash."));
        // The empty path makes each later write() return at once, so the caller can use this
        // journal like any other and the failure is told only once.
        return std::unique_ptr<LifetimeJournal>(new LifetimeJournal(std::move(record), QString(), nullptr));
    }
    // Numbered with its settings file; a record left at that name by someone else is not replaced.
    const QString path = FilePathCheck::checkExisting(
        RunRecord::pathBeside(settingsFile, RunRecord::Kind::Lifetime, record.device()));
    std::unique_ptr<LifetimeJournal> journal(new LifetimeJournal(std::move(record), path, nullptr));
    // The record must be on disk before the pointer is claimed, or a pointer could name a record
    // that does not exist. After a failure the journal keeps its path, so later updates try again,
    // but it has no pointer.
    if (!journal->write(sink, QStringLiteral("The test goes on, but cannot be resumed after a crash.")))
        return journal;
    QString reason;
    // Uses the journal's own record, because the local one has been moved from.
    journal->pointer_ = RunPointer::claim(journal->record_, path, &reason);
    if (!journal->pointer_)
        sink.failure(QStringLiteral("This lifetime test cannot be resumed after a crash: %1").arg(reason));
    return journal;
}

std::unique_ptr<LifetimeJournal> LifetimeJournal::resume(RunRecord record, const QString& recordPath,
                                                         std::shared_ptr<RunPointer> pointer,
                                                         const QList<int>& rows, double offset,
                                                         MessageSink& sink) {
    // Each resume adds one entry to both lists, so a time and its offset share an index.
    record.resumed << QDateTime::currentDateTime();
    record.resume_offsets << offset;
    std::unique_ptr<LifetimeJournal> journal = adopt(std::move(record), recordPath, std::move(pointer), rows);
    journal->write(sink, QStringLiteral("The test goes on; its record does not show this resume."));
    return journal;
}

// Takes over a record without saving it; the given row counts replace those in the record.
// resume() builds on this and adds the save.
std::unique_ptr<LifetimeJournal> LifetimeJournal::adopt(RunRecord record, const QString& recordPath,
                                                        std::shared_ptr<RunPointer> pointer,
                                                        const QList<int>& rows) {
    record.cycles = rows;
    return std::unique_ptr<LifetimeJournal>(
        new LifetimeJournal(std::move(record), recordPath, std::move(pointer)));
}

void LifetimeJournal::fixTimeOrigin(const QDateTime& origin, MessageSink& sink) {
    // The first origin stays; later calls change nothing and write nothing.
    if (record_.time_origin)
        return;
    record_.time_origin = origin;
    write(sink, QStringLiteral("The test goes on; a resume after a crash would count its time from the "
                               "record's start."));
}

void LifetimeJournal::pixelEvents(const PixelEvents& events, MessageSink& sink) {
    record_.pixel_events << events;
    write(sink,
          QStringLiteral("The test goes on; its record does not show which pixels its rules switched out."));
}

void LifetimeJournal::readingWarnings(const ReadingWarnings& warnings, MessageSink& sink) {
    // Saves only when addReadingWarnings() returns true, which spares a write otherwise.
    if (record_.addReadingWarnings(warnings))
        write(sink, QStringLiteral("The test goes on; its record does not show which pixels' readings cannot "
                                   "be trusted."));
}

// Adds to the counts in memory only; they reach the disk with the next write(). Counts of 3 and 5
// with 1 and 0 written become 4 and 5. If the lists differ in length, the surplus entries are
// ignored.
void LifetimeJournal::rowsWritten(const QList<int>& written) {
    for (int i = 0; i < written.size() && i < record_.cycles.size(); ++i)
        record_.cycles[i] += written[i];
}

void LifetimeJournal::end(const QString& reason, const std::optional<QString>& error, MessageSink& sink) {
    record_.ended = QDateTime::currentDateTime();
    record_.end_reason = reason;
    record_.error = error;
    // The pointer goes only once the record says how the test ended: a crash in between leaves a
    // pointer to a finished record, which the next start merely clears away.
    if (write(sink, QStringLiteral("The record still says the test is running; the program asks about "
                                   "it at its next start.")) &&
        pointer_)
        pointer_->remove();
    // Gives up this journal's share in the pointer even when the save failed; in that case
    // remove() has not been called.
    pointer_.reset();
}

bool LifetimeJournal::write(MessageSink& sink, const QString& consequence) {
    // Silent on purpose: begin() has already reported that there is no place for the record.
    if (path_.isEmpty())
        return false;
    // Only IOError is turned into a message and a false result; other exceptions pass on to the
    // caller.
    try {
        record_.write(path_);
        return true;
    } catch (const IOError& e) {
        log().error(QString::fromUtf8(e.what()));
        sink.failure(
            QStringLiteral("%1 %2. %3").arg(recordFailed(), QString::fromUtf8(e.what()), consequence));
        return false;
    }
}
