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
    // Saves the results of the last run on the writer thread (the "Save Data" button).
    void saveData();
    void saveMeasurementSettings(const SettingsDict& settings);
    void addCurve(const QString& pixel);
    // The growing record of the pixel being measured, to the plot.
    void plotData(const QVariant& data);
    void plottingChanged();

    const ResultsByPixel& result() const { return result_; }
    bool running() const override { return run_.running(); }
    QString busyAddress() const override { return running() ? run_address_ : QString(); }

signals:
    void unsaved_signal();
    void saved_signal();

private:
    // `then` learns, once the files are written or have failed, whether the data were saved.
    void saveResults(std::function<void(bool saved)> then);

    QString run_address_; // the address of the last run started
    IVLMeasurement& model_;
    RunControl run_;
    ResultsByPixel result_;
    bool stop_ = false;
};
