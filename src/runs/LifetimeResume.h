#pragma once

#include <chrono>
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
// "running" or ended "interrupted", whose data files are exactly the names the run creates for its
// device label and pixels ("{device} Pixel {n} Lifetime.csv", perhaps numbered " (2)" and so on),
// one per pixel.
QString refusal(const RunRecord& record);

// The instant of the files' time 0: the record's time origin, or its start when the test was cut
// off before its first cycle fixed one.
QDateTime originOf(const RunRecord& record);
// The test's planned end: its time 0 plus its duration.
QDateTime endOf(const RunRecord& record);

// Where a resumed test's time goes on from. The wall clock says how long the outage lasted, but a
// computer's clock can be wrong after a power cut (and corrected later): the time never goes back
// before the last row written, so the files stay in order whatever the clock says.
struct Restart {
    double offset = 0.0;       // the test's time (s) at the resume: the larger of the two below
    double clock_offset = 0.0; // the wall clock's time since the recorded origin
    double last_row = 0.0;     // the time of the last row written (0 when none)
    std::chrono::steady_clock::time_point at; // the instant `offset` holds for
    bool clock_behind() const { return clock_offset < last_row; }
};
Restart restartAt(const RunRecord& record, const QDateTime& now, std::optional<double> lastRow);
// Whether the test's time at the resume has reached its duration: nothing is left to measure.
bool endPassed(const RunRecord& record, const Restart& restart);
// For the log and the run's messages when the clock put the resume before the last row.
QString clockBehindText(const Restart& restart);

// The data files of an interrupted test, made ready to be appended to.
struct Files {
    QStringList paths;          // in pixel-list order, as the record lists them
    QList<int> rows;            // whole rows in each
    int cycles = 0;             // cycles the test completed: the most rows of any file
    std::optional<double> last; // the largest time (s) in the files
};

// Whether the record and its files are what the run would have left: refusal() holds, the record
// lies in a real "Settings" folder, and every data file is a file of its own (no link) starting
// with the lifetime header. Throws IOError (FileNotFoundError for a missing file) naming the file;
// reads only.
void checkFiles(const RunRecord& record, const QString& recordPath);

// Checks the files (checkFiles), then cuts a line that was cut off mid-write from the end of every
// data file (a file without a whole header gets its header again) and counts the rows; the rows
// themselves are read back in batches (LifetimeReadBack). Throws IOError with a message for the
// user when a file is refused, missing, or cannot be read or cut.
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

// The switch-off sequence to the system at an address that no run of this process drives (bounded,
// whether or not anything answers), and what happened to the sink: File > "Switch System Off",
// quarvel-cli switch-off and every switch-off of an interrupted test. Returns whether it went out.
bool switchOffSystem(const QString& address, MessageSink& sink);

// The texts of resuming and switching off, shared by the window and quarvel-cli.
QString readingBackText(); // the rows already in the files are read back (long for a long test)
QString resumedText();     // "Measurement resumed"
QString switchedOffText(const QString& address);                             // the sequence went out
QString switchOffFailedText(const QString& address, const QString& failure); // it did not
QString endPassedText(const QDateTime& end);                                 // nothing left to measure
// The files of the test could not be made ready (`problem` says why): its system is switched off
// and the test stays interrupted, to be resumed once its files are mended, or switched off for good.
QString resumeFailedText(const QString& problem);
// The system did not answer before the resume (`cause` says how): nothing was touched. `whatToDo`
// says how to try again in the window (unreachableInWindow) or the runner (unreachableInRunner).
QString unreachableText(const QString& address, const QString& cause, const QString& whatToDo);
QString unreachableInWindow();
QString unreachableInRunner(const QString& recordPath, const QString& address);

} // namespace LifetimeResume
