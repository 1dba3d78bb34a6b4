#pragma once

#include <functional>

#include <QStringList>

#include "common/Records.h"
#include "presenters/LifetimeRowWriter.h"
#include "presenters/RunControl.h"
#include "presenters/TabPresenter.h"
#include "views/LifetimeView.h"

class LifeMeasurement;

// Connects the lifetime tab's view with the lifetime model. Unlike the characterisation tab it
// creates the data files when the run starts and appends every cycle to them as the cycle arrives;
// the rows are written and synced on a writer thread, in cycle order, so the window never waits
// for the disk, and rows a file refuses for a while are kept and written late (LifetimeRows).
class LifePresenter : public TabPresenter<LifetimeView> {
    Q_OBJECT
public:
    LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent = nullptr);

    void startMeasurement() override;
    void stopMeasurement() override;
    // Waits for the rows on their way to the files; rows a file still refuses are given up.
    void finishWriting() override;
    void measurementFinished();
    void getData(const QVariant& data);
    // Creates the data files (header row) and the settings file on the writer thread; `then` learns
    // whether they were created (false refuses the start).
    void createDataFiles(const SettingsDict& settings, std::function<void(bool created)> then);
    void saveData(const CycleRecord& data);
    void saveMeasurementSettings(const SettingsDict& settings);

    bool autoSave() const { return auto_save_; }
    const QStringList& dataFiles() const { return data_files_; }
    bool running() const override { return starting_ || run_.running(); }
    // Between "Measure" and the start of the worker, while the files are being created.
    bool starting() const { return starting_; }
    // Rows of the last run that wait for a file that refuses them.
    int heldRows() const { return rows_.held(); }
    QString busyAddress() const override { return running() ? run_address_ : QString(); }

private:
    void startRun(const SettingsDict& settings, bool goAhead);

    QString run_address_; // the address of the last run started
    LifeMeasurement& model_;
    RunControl run_;
    LifetimeRowWriter rows_;
    bool auto_save_ = true;
    bool starting_ = false;
    bool cancelled_ = false; // "Abort" while starting
    QStringList data_files_;
};
