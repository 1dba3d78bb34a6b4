#pragma once

#include <memory>
#include <optional>

#include <QStringList>

#include "common/Records.h"
#include "models/LifeMeasurement.h"
#include "presenters/FileWriter.h"
#include "presenters/RunControl.h"
#include "presenters/RunRecord.h"
#include "presenters/TabPresenter.h"
#include "views/LifetimeView.h"

class LifetimeJournal;
class RunPointer;

// Connects the lifetime tab's view with the lifetime model. Unlike the characterisation tab it
// creates the data files when the run starts and appends every cycle to them as the cycle arrives;
// the rows are written and synced on a writer thread, in cycle order, so the window never waits
// for the disk. A run with automatic saving keeps a record of itself beside its settings file,
// and a test cut off by a crash or a power cut can be resumed into its files.
class LifePresenter : public TabPresenter<LifetimeView> {
    Q_OBJECT
public:
    LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent = nullptr);
    ~LifePresenter() override;

    void startMeasurement() override;
    void stopMeasurement() override;
    void finishWriting() override;
    void measurementFinished();
    void getData(const QVariant& data);
    // Creates the data files (header row) and the settings file, whose path goes to
    // `settingsFile`; false refuses the start.
    bool createDataFiles(const SettingsDict& settings, QString* settingsFile = nullptr);
    void saveData(const CycleRecord& data);
    void saveMeasurementSettings(const SettingsDict& settings);

    // Goes on with an interrupted test whose pointer this process holds: the tab takes its settings,
    // the plot the rows already in its files, and a run initialised as at a start appends to the
    // same files. When the test's end has passed, its system is switched off instead.
    void resumeMeasurement(const QString& recordPath, const RunRecord& record,
                           std::shared_ptr<RunPointer> pointer);

    bool autoSave() const { return auto_save_; }
    const QStringList& dataFiles() const { return data_files_; }
    // From a start or resume until the run has ended (a resume reading its files back included).
    bool running() const { return run_.running() || resuming_; }
    QString busyAddress() const override { return running() ? run_address_ : QString(); }

private:
    struct Prepared; // what the writer thread found in an interrupted test's files
    void resumePrepared(const RunRecord& record, const std::shared_ptr<Prepared>& prepared);
    // Hands the worker to the pool, with the connections every run has; a measuring run is
    // announced with its settings.
    void startWorker(Worker* worker, const QString& startedText, const SettingsDict* measuring);
    QString endReason(std::optional<QString>* error) const;

    QString run_address_; // the address of the last run started
    LifeMeasurement& model_;
    RunControl run_;
    FileWriter writer_;
    bool auto_save_ = true;
    QStringList data_files_;

    // The record of the run under way; used on the writer thread only, through posted jobs.
    std::shared_ptr<LifetimeJournal> journal_;
    bool origin_pending_ = false;  // the first cycle, which fixes the time origin, has not come yet
    bool resuming_ = false;        // an interrupted test's files are being read back
    bool switching_off_ = false;   // the run only switches the system off (a resumed test past its end)
    bool reached_end_ = false;     // the run returned true: it reached its duration
    std::optional<QString> error_; // the error report that ended the run
    QString last_message_;         // the run's last message, which tells why a run gave up
};
