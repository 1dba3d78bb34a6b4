#pragma once

#include "common/Records.h"
#include "presenters/RunControl.h"
#include "presenters/TabPresenter.h"
#include "views/IVLView.h"

class IVLMeasurement;

// Connects the characterisation tab's view with the IVL sweep model: starts and stops sweeps on
// the shared pool, relays their messages and curves to the view, keeps the results of the last
// run and saves them with a settings file, and manages the tab's settings profiles.
class IVLPresenter : public TabPresenter<IVLView> {
    Q_OBJECT
public:
    IVLPresenter(IVLView& view, IVLMeasurement& model, QThreadPool& pool, QObject* parent = nullptr);

    void startMeasurement() override;
    void stopMeasurement() override;
    void getResult(const QVariant& results);
    void measurementFinished();
    // Saves the results of the last run; false when nothing was saved or a data file failed.
    bool saveData();
    void saveMeasurementSettings(const SettingsDict& settings);
    void addCurve(const QString& pixel);
    // The growing record of the pixel being measured, to the plot.
    void plotData(const QVariant& data);
    void plottingChanged();

    const ResultsByPixel& result() const { return result_; }
    bool running() const { return run_.running(); }
    QString busyAddress() const override { return running() ? run_address_ : QString(); }

signals:
    void unsaved_signal();
    void saved_signal();

private:
    // The run ended with an error report (its record says "failed").
    void runFailed(const ErrorReport& report);

    QString run_address_;  // the address of the last run started
    RunRecord run_record_; // the last run as its records tell it; written with each save
    QString last_message_; // the last message of the run, which tells why a run gave up
    IVLMeasurement& model_;
    RunControl run_;
    ResultsByPixel result_;
    bool stop_ = false;
};
