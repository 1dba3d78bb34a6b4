#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

#include "common/Records.h"
#include "models/LifeMeasurement.h"
#include "presenters/TabPresenter.h"
#include "runs/LifetimeRowWriter.h"
#include "runs/RunControl.h"
#include "runs/RunRecord.h"
#include "views/LifetimeView.h"

class LifetimeJournal;
class RunPointer;

// Connects the lifetime tab's view with the lifetime model. Unlike the characterisation tab it
// creates the data files when the run starts and appends every cycle to them as the cycle arrives;
// the rows are written and synced on a writer thread, in cycle order, so the window never waits
// for the disk, and rows a file refuses for a while are kept and written late (LifetimeRows). The
// files are created on that thread too, before the run starts. A run with automatic saving keeps a record of
// itself beside its settings file, and a test cut off by a crash or a power cut can be resumed into its
// files.
class LifePresenter : public TabPresenter<LifetimeView> {
    Q_OBJECT
public:
    LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent = nullptr);
    ~LifePresenter() override;

    void startMeasurement() override;
    void stopMeasurement() override;
    // Waits for the rows on their way to the files; rows a file still refuses are given up.
    void finishWriting() override;
    void measurementFinished();
    void getData(const QVariant& data);
    // Creates the data files (header row), the settings file and the run's record on the writer
    // thread; `then` learns whether the files were created (false refuses the start).
    void createDataFiles(const SettingsDict& settings, std::function<void(bool created)> then);
    void saveData(const CycleRecord& data);
    // What the run's pixel rules decided in a cycle: on the plot, in the log and in the record.
    void pixelEvents(const PixelEvents& events);
    void saveMeasurementSettings(const SettingsDict& settings);

    // Goes on with an interrupted test whose pointer this process holds: the tab takes its settings,
    // the plot the rows already in its files, and a run initialised as at a start appends to the
    // same files. When the test's end has passed, its system is switched off instead.
    void resumeMeasurement(const QString& recordPath, const RunRecord& record,
                           std::shared_ptr<RunPointer> pointer);

    bool autoSave() const { return auto_save_; }
    const QStringList& dataFiles() const { return data_files_; }
    // From a start or resume until the run has ended (the files being created, or a resume reading
    // them back, included).
    bool running() const override { return run_.running() || resuming_ || starting_; }
    // Between "Measure" and the start of the worker, while the files are being created.
    bool starting() const { return starting_; }
    // Rows of the last run that wait for a file that refuses them.
    int heldRows() const { return rows_.held(); }

private:
    struct Prepared; // what the writer thread found in an interrupted test's files
    void resumePrepared(const RunRecord& record, const std::shared_ptr<Prepared>& prepared);
    void readBackDone(const RunRecord& record, const std::shared_ptr<Prepared>& prepared);
    // Hands the worker to the pool, with the connections every run has; a measuring run is
    // announced with its settings.
    void startWorker(Worker* worker, const QString& startedText, const SettingsDict* measuring);
    QString endReason(std::optional<QString>* error) const;
    void startRun(const SettingsDict& settings, bool goAhead);
    // The run's record counts the rows each file took.
    static LifetimeRowWriter::Written countedBy(const std::shared_ptr<LifetimeJournal>& journal);

    LifeMeasurement& model_;
    RunControl run_;
    LifetimeRowWriter rows_;
    bool auto_save_ = true;
    bool starting_ = false;
    bool cancelled_ = false; // "Abort" while starting or reading a resumed test back
    QStringList data_files_;

    // The record of the run under way; used on the writer thread only, through posted jobs.
    std::shared_ptr<LifetimeJournal> journal_;
    bool origin_pending_ = false;  // the first cycle, which fixes the time origin, has not come yet
    bool resuming_ = false;        // an interrupted test's files are being read back
    bool switching_off_ = false;   // the run only switches the system off (a resumed test past its end)
    QString off_reason_;           // the end reason of such a run
    bool reached_end_ = false;     // the run returned true: it reached its duration
    std::optional<QString> error_; // the error report that ended the run
    QString last_message_;         // the run's last message, which tells why a run gave up
};
