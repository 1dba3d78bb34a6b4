#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVector>

#include "common/Records.h"
#include "common/SettingsDict.h"
#include "models/LifeMeasurement.h"
#include "runs/LifetimeRowWriter.h"
#include "runs/RunControl.h"
#include "runs/RunRecord.h"

class FileWriter;
class LifetimeJournal;
class MessageSink;
class QThreadPool;
class RunPointer;
class WorkerSignals;

// One lifetime test from its start (or its resume) to its end, for the lifetime tab and
// quarvel-cli alike: the data files and the record, the time origin fixed by the first cycle, the
// rows on the writer thread, a stop from any source in any state, the end reason, the switch-off of
// a test whose end has passed or whose resume could not go on, and the end of the record after the
// last row. It speaks through the sink (the run's messages) and the hooks; the drivers plot, show
// progress and map the end to what their users see.
//
// States: Starting (files being created), ReadingBack (a resumed test's files being cut back and
// read), Running (a run on the worker: measuring, or only switching off), Ending (the last rows and
// the record's end on the writer thread). A stop asked for in any state is kept until the run it
// would have reached: a resumed test stopped while its rows are read back is switched off instead
// of being driven again.
class LifetimeSession : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Starting, ReadingBack, Running, Ending };

    // How the session ended.
    struct Ended {
        bool began = false;         // a run went to the worker (measuring or switching off)
        bool measured = false;      // that run measured (not only a switch-off)
        bool stopped = false;       // a stop was asked for
        bool reached_end = false;   // the run reached its duration
        bool end_passed = false;    // a resumed test whose end had passed: only switched off
        bool resume_failed = false; // a resumed test's files could not be made ready: only switched off
        // A resumed test whose system did not answer: why not. Nothing was touched (record still
        // running, pointer held by the caller, files as they were) and nothing was driven.
        QString unreachable;
        QString reason; // the record's end reason (RunRecord::Finished, ...)
        std::optional<QString> error;
        std::optional<QString> run_error; // the worker's error report's text, when one ended the run
        int cycles = 0;                   // cycles measured by this run
        int lost_rows = 0;                // rows that never reached their file
    };

    // Where a resumed test's run counts from: its time 0 on the wall clock and the cycles its files
    // held, so that its progress is that of the whole test.
    struct Resumed {
        QDateTime origin;
        int cycles = 0;
    };

    struct Hooks {
        // The data files are ready, with the whole rows they hold already (zeros for a new test).
        std::function<void(const QStringList& files, const QList<int>& rows)> files;
        // The rows a resumed test's files hold, a batch of cycles at a time, before its run goes on.
        std::function<void(const QList<CycleRecord>& cycles)> readBack;
        // A run has been handed to the worker; `measuring` holds its settings, null when the run
        // only switches the system off. Connected here, the driver's slots come after the session's
        // own (a row is written before it is plotted).
        std::function<void(WorkerSignals* worker_signals, const SettingsDict* measuring)> started;
        std::function<void(const Ended& ended)> ended;
        // What the pixel rules decided: in a cycle of this run (after the cycle's rows), or, with
        // `earlier`, before the cut-off of a resumed test (after its rows read back).
        std::function<void(const PixelEvents& events, bool earlier)> pixelEvents;
    };

    LifetimeSession(LifeMeasurement& model, QThreadPool& pool, FileWriter& writer, MessageSink& sink,
                    Hooks hooks, QObject* parent = nullptr);
    ~LifetimeSession() override;

    // A new test on these settings; `record` is its record as begun by the driver (program, board,
    // riser). Without automatic saving there are no files, no record and no pointer.
    void start(const SettingsDict& settings, const RunRecord& record, bool autoSave);
    // Goes on with an interrupted test whose pointer this process holds. Its system is asked first:
    // one that does not answer (after a power cut the computer is often back first) ends the session
    // with Ended::unreachable, leaving the test as it was, to be resumed again.
    void resume(const QString& recordPath, const RunRecord& record, std::shared_ptr<RunPointer> pointer);
    // "Abort", a close, a signal or the session's end, in whatever state.
    void stop();

    State state() const { return state_; }
    // From a start or a resume until its end (the last rows and the record's end included).
    bool active() const { return state_ != State::Idle; }
    // Whether the instrument may be driven by this session: until its run has returned.
    bool driving() const {
        return state_ == State::Starting || state_ == State::ReadingBack || run_.running();
    }
    bool stopRequested() const { return stop_; }
    bool autoSave() const { return auto_save_; }
    const QStringList& dataFiles() const { return files_; }
    int heldRows() const { return rows_.held(); }
    // The resumed test the running run goes on with; none for a new test.
    const std::optional<Resumed>& resumed() const { return resumed_; }

    // Waits at most `deadline` for the writer: every row and the record's end written (the session
    // then ends). False when something is still on its way; FileWriter::unfinished names it.
    bool finishWriting(std::chrono::milliseconds deadline);

    // A run's rows that never reached their file, in the sink's red and in the record's error.
    static QString rowsLostText(int rows);
    // Time 0 of a test on the wall clock, from its first cycle as it arrives now.
    static QDateTime timeOriginOf(const CycleRecord& first);

private:
    struct Prepared;
    // Forgets what an earlier run left, before a start or a resume.
    void begin(State state, bool autoSave);
    void prepared(const RunRecord& record, const std::shared_ptr<Prepared>& ready);
    void readBackDone(const RunRecord& record, const std::shared_ptr<Prepared>& ready);
    void created(const SettingsDict& settings, bool ok);
    void launch(Worker* worker, const QString& startedText, const SettingsDict* measuring);
    void switchOff(const QString& address, const QString& reason);
    void onData(const QVariant& data);
    void onEnded();
    void endRecord(const QString& reason, std::optional<QString> error);
    void finished();
    void beginRows(const QList<int>& pixels);
    QString reasonOfRun(std::optional<QString>* error) const;

    LifeMeasurement& model_;
    FileWriter& writer_;
    MessageSink& sink_;
    Hooks hooks_;
    RunControl run_;
    LifetimeRowWriter rows_;

    State state_ = State::Idle;
    bool stop_ = false;
    bool auto_save_ = true;
    QStringList files_;
    bool rows_begun_ = false; // this session's rows go to files_
    // The record of the test; used on the writer thread only, through posted jobs.
    std::shared_ptr<LifetimeJournal> journal_;
    bool origin_pending_ = false;
    Ended ended_;
    QString fixed_reason_; // the end reason of a run that only switches off
    QString last_message_; // the run's last message, which tells why a run gave up
    std::optional<Resumed> resumed_;
};
