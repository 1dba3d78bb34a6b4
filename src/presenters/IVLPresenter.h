#pragma once

#include "common/Records.h"
#include "presenters/TabPresenter.h"
#include "runs/RunControl.h"
#include "runs/SweepResults.h"
#include "views/IVLView.h"

class IVLMeasurement;

// Connects the characterisation tab's view with the IVL sweep model: starts and stops sweeps on
// the shared pool, relays their messages and curves to the view, keeps the results of the last
// run and saves them with a settings file, and manages the tab's settings profiles.
class IVLPresenter : public TabPresenter<IVLView> {
    Q_OBJECT
public:
    IVLPresenter(IVLView& view, IVLMeasurement& model, QThreadPool& pool, QObject* parent = nullptr);

    // The title of the questions asked before unsaved results would be lost.
    static inline const QString UNSAVED_DATA_TITLE = QStringLiteral("Unsaved Data");

    // Results not saved yet are given up only when the user agrees; a start that the save fields
    // refuse leaves the previous results and their mark as they were.
    void startMeasurement() override;
    void stopMeasurement() override;
    void getResult(const QVariant& results);
    // A run that an error ended returned no results: what it measured until then is kept as a
    // returned run's would be.
    void measurementFinished();
    // Saves the results of the last run on the writer thread (the "Save Data" button).
    void saveData();
    void saveMeasurementSettings(const SettingsDict& settings);
    // A pixel announced by the run: its curve, and the records that follow are its own.
    void addCurve(const QString& pixel);
    // The growing record of the pixel being measured, to the plot.
    void plotData(const QVariant& data);
    void plottingChanged();

    const ResultsByPixel& result() const { return result_; }
    // The results of the last run are neither saved nor given up.
    bool unsaved() const { return unsaved_; }
    bool running() const override { return run_.running(); }

signals:
    void unsaved_signal();
    void saved_signal();

private:
    // The ended run's results: saved with automatic saving on (unless the run was aborted), marked
    // as unsaved otherwise or when the save failed.
    void keepResults(bool failed);
    // `then` learns, once the files are written or have failed, whether the data were saved.
    void saveResults(std::function<void(bool saved)> then);
    void markUnsaved();
    void markSaved();
    // The run ended with an error report (its record says "failed").
    void runFailed(const ErrorReport& report);

    RunRecord run_record_; // the last run as its records tell it; written with each save
    QString last_message_; // the last message of the run, which tells why a run gave up
    IVLMeasurement& model_;
    RunControl run_;
    SweepResults sweep_; // what the run in progress (or the last one) measured
    ResultsByPixel result_;
    bool stop_ = false;
    bool unsaved_ = false;
};
