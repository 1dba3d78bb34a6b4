#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "runs/RunRecord.h"

class MessageSink;
class RunPointer;

// The record of one lifetime test kept up to date while it runs, and the pointer to it in the
// user's state folder: the record is written at the start, at every resume, once the first cycle
// has fixed the time origin, and at the end, when the pointer goes. The window and quarvel-cli keep
// their tests' journals alike. Used by one thread at a time (the window's writer thread, or the
// runner's), so its writes fall in line with the rows'.
class LifetimeJournal {
public:
    // A failed write of the record, in the sink's red.
    static QString recordFailed() { return QStringLiteral("Error saving run record."); }

    ~LifetimeJournal();

    // A new test: its record is written beside its settings file, then the pointer is taken. The
    // record's data_files are those of `dataFiles` (full paths) relative to the save folder. A test
    // whose record or pointer cannot be written (no settings file path when the "Settings" folder
    // could not be made) still runs; it says so, and cannot be resumed.
    static std::unique_ptr<LifetimeJournal> begin(RunRecord record, const QString& settingsFile,
                                                  const QStringList& dataFiles, MessageSink& sink);
    // An interrupted test goes on: the resume time and the test's time it goes on from (`offset`,
    // s) are added and the record written, under the pointer already taken. `rows` are the whole
    // rows its files hold now.
    static std::unique_ptr<LifetimeJournal> resume(RunRecord record, const QString& recordPath,
                                                   std::shared_ptr<RunPointer> pointer,
                                                   const QList<int>& rows, double offset, MessageSink& sink);
    // An interrupted test that is not going on, to be ended: nothing is written yet.
    static std::unique_ptr<LifetimeJournal> adopt(RunRecord record, const QString& recordPath,
                                                  std::shared_ptr<RunPointer> pointer,
                                                  const QList<int>& rows);

    // The wall-clock instant of time 0; written when the record has none yet.
    void fixTimeOrigin(const QDateTime& origin, MessageSink& sink);
    // What the pixel rules decided in a cycle: the record is written with it.
    void pixelEvents(const PixelEvents& events, MessageSink& sink);
    // Pixels whose readings cannot be trusted: the record is written when it lists one more.
    void readingWarnings(const ReadingWarnings& warnings, MessageSink& sink);
    // Rows written to each data file since the last call, in data_files order.
    void rowsWritten(const QList<int>& written);
    // The end: the record is written with its end and reason, then the pointer goes.
    void end(const QString& reason, const std::optional<QString>& error, MessageSink& sink);

    const RunRecord& record() const { return record_; }
    QString path() const { return path_; }
    // Whether a living process is known to hold the pointer (false when it could not be taken).
    bool pointed() const { return pointer_ != nullptr; }

private:
    LifetimeJournal(RunRecord record, QString path, std::shared_ptr<RunPointer> pointer);
    // Failures are reported with what follows from them.
    bool write(MessageSink& sink, const QString& consequence);

    RunRecord record_;
    QString path_; // empty when the record could not be written
    std::shared_ptr<RunPointer> pointer_;
};
