#pragma once

#include <chrono>
#include <memory>

#include <QStringList>

#include "models/LifeMeasurement.h"
#include "presenters/TabPresenter.h"
#include "runs/LifetimeSession.h"
#include "runs/RunRecord.h"
#include "views/LifetimeView.h"

class RunPointer;
class StatusFeed;

// Connects the lifetime tab's view with a lifetime session (LifetimeSession), which owns the run
// from its start or resume to its end: the tab hands it the settings and the user's stop, plots
// what it measures and what a resumed test's files hold, and shows its messages. The rows of a
// test run without automatic saving are kept, and marked while unsaved, for "Save Data".
class LifePresenter : public TabPresenter<LifetimeView> {
    Q_OBJECT
public:
    LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent = nullptr);
    ~LifePresenter() override;

    // Asked before a test whose rows would only be shown.
    static inline const QString SAVING_OFF_TITLE = QStringLiteral("Saving Off");
    static inline const QString SAVING_OFF_TEXT =
        QStringLiteral("Save During Measurement is off: the rows will only be shown. Start anyway?");
    // Said at the end of such a test that showed rows.
    static inline const QString UNSAVED_ROWS_TEXT =
        QStringLiteral("The rows of this test are not saved; \"Save Data\" saves them.");

    // Unsaved rows of the last test are given up, and a test without automatic saving started, only
    // when the user agrees; the rows stay until a new test has started measuring.
    void startMeasurement() override;
    // Saves the rows of the last test without automatic saving on the writer thread, as a saving
    // test would have written them ("Save Data").
    void saveData() override;
    // The cycles kept for "Save Data".
    int shownCycles() const { return int(shown_.size()); }
    void stopMeasurement() override;
    using TabPresenter::finishWriting;
    // Waits for the rows on their way to the files and the record's end, at most `deadline`.
    bool finishWriting(std::chrono::milliseconds deadline) override;
    // The writer's jobs not run yet, and the rows held for files that refused them.
    QStringList unwritten() const override;

    // Goes on with an interrupted test whose pointer this process holds: the tab takes its settings,
    // the plot the rows already in its files, and the session appends to the same files.
    void resumeMeasurement(const QString& recordPath, const RunRecord& record,
                           std::shared_ptr<RunPointer> pointer);

    bool autoSave() const { return session_.autoSave(); }
    const QStringList& dataFiles() const { return session_.dataFiles(); }
    // From a start or resume until the session has ended (the files being created, a resume reading
    // them back and the record's end included).
    bool running() const override { return session_.active(); }
    // Until the session's run has returned: the instrument may still be driven.
    bool driving() const { return session_.driving(); }
    // Between "Measure" and the start of the worker, while the files are being created.
    bool starting() const { return session_.state() == LifetimeSession::State::Starting; }
    // Rows of the last run that wait for a file that refuses them.
    int heldRows() const { return session_.heldRows(); }

    // Watchers of the tab: the feed learns of every start, cycle, message and end, and its
    // snapshots fill the live figures.
    void setStatusFeed(StatusFeed* feed);

signals:
    // The resume asked for last found its system down: the test is as it was, to be resumed again.
    void resume_unreachable_signal();

private:
    void sessionStarted(WorkerSignals* worker_signals, const SettingsDict* measuring);
    void beginFeed(const SettingsDict& settings);
    void announceEnd(const LifetimeSession::Ended& ended);
    // What the run's pixel rules decided: on the plot, and those of this run in the log.
    void pixelEvents(const PixelEvents& events, bool earlier);

    LifetimeSession session_;
    StatusFeed* feed_ = nullptr;
    QString resume_address_; // the system of the test resumed last
    // A new test from "Measure" that has not reached the worker yet; its run keeps its rows when
    // it saves none.
    bool starting_fresh_ = false;
    bool keeping_ = false;
    RunRecord starting_record_;
    // The rows of the last test without automatic saving, the settings they were measured with and
    // the test's record, for the record of their save.
    QList<CycleRecord> shown_;
    SettingsDict shown_settings_;
    RunRecord shown_record_;
};
