#pragma once

#include "common/Records.h"
#include "presenters/TabPresenter.h"
#include "runs/RunRecord.h"
#include "runs/SweepSession.h"
#include "views/IVLView.h"

class IVLMeasurement;
class StatusFeed;

// Connects the characterisation tab's view with a sweep session (SweepSession), which owns the run
// from its start to its end: the tab hands it the settings and the user's stop, draws the curves,
// keeps the results of the last run for "Save Data" and marks them while they are unsaved, and
// manages the tab's settings profiles.
class IVLPresenter : public TabPresenter<IVLView> {
    Q_OBJECT
public:
    IVLPresenter(IVLView& view, IVLMeasurement& model, QThreadPool& pool, QObject* parent = nullptr);

    // Results not saved yet are given up only when the user agrees; a start that the save fields
    // refuse leaves the previous results and their mark as they were.
    void startMeasurement() override;
    void stopMeasurement() override;
    // Saves the results of the last run on the writer thread (the "Save Data" button).
    void saveData() override;
    void plottingChanged();

    const ResultsByPixel& result() const { return result_; }
    bool running() const override { return session_.running(); }

    // Watchers of the tab: the feed learns of every start, pixel, point, message and end.
    void setStatusFeed(StatusFeed* feed);

private:
    void sessionStarted(WorkerSignals* worker_signals, const SettingsDict& settings);
    // The ended run's results: saved with automatic saving on (unless the run was aborted), marked
    // as unsaved otherwise or when the save failed.
    void sessionEnded(const SweepSession::Ended& ended);
    // `then` learns, once the files are written or have failed, whether the data were saved.
    void saveResults(std::function<void(bool saved)> then);

    IVLMeasurement& model_;
    StatusFeed* feed_ = nullptr;
    SweepSession session_;
    ResultsByPixel result_;
};
