#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/Records.h"
#include "runs/RunRecord.h"

class MessageSink;
class RunPointer;

// What going on with an interrupted lifetime test needs from its record and its data files, for the
// window and quarvel-cli alike.
namespace LifetimeResume {

// Why the record cannot be resumed, for the user; empty when it can: a lifetime test still marked
// "running", whose data files are plain names in its save folder.
QString refusal(const RunRecord& record);

// The instant of the files' time 0: the record's time origin, or its start when the test was cut
// off before its first cycle fixed one.
QDateTime originOf(const RunRecord& record);
// The test's planned end: its time 0 plus its duration.
QDateTime endOf(const RunRecord& record);

// The data files of an interrupted test, made ready to be appended to.
struct Files {
    QStringList paths;         // in pixel-list order, as the record lists them
    QList<int> rows;           // whole rows in each
    QList<CycleRecord> cycles; // the rows back, the k-th row of every file as cycle k
};

// Cuts a line that was cut off mid-write from the end of every data file (a file without a whole
// header gets its header again) and reads the rows back. Throws IOError with a message for the user
// when a file is missing, is a link, or cannot be read or cut.
Files prepare(const RunRecord& record, const QString& recordPath);

// The time (s) of the last whole row written to any of the test's files, read from the files' ends
// only; none when no row was written or the files cannot be read.
std::optional<double> lastRowTime(const RunRecord& record, const QString& recordPath);

// Whole rows in each data file, as the record lists them (0 for a file that cannot be read).
QList<int> rowCounts(const RunRecord& record, const QString& recordPath);

// "Switch Off": the switch-off sequence goes to the test's system (bounded, whether or not anything
// answers), then the record ends as "interrupted" and the pointer goes. What happened goes to the
// sink. Returns whether the sequence went out.
bool switchOff(const RunRecord& record, const QString& recordPath, std::shared_ptr<RunPointer> pointer,
               MessageSink& sink);

// The texts of resuming and switching off, shared by the window and quarvel-cli.
QString readingBackText(); // the rows already in the files are read back (long for a long test)
QString resumedText();     // "Measurement resumed"
QString switchedOffText(const QString& address);                             // the sequence went out
QString switchOffFailedText(const QString& address, const QString& failure); // it did not
QString endPassedText(const QDateTime& end);                                 // nothing left to measure
// The files of the test could not be made ready (`problem` says why): its system is switched off
// and the test stays interrupted, to be resumed once its files are mended, or switched off for good.
QString resumeFailedText(const QString& problem);

} // namespace LifetimeResume
