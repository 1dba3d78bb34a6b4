/*
 * Runs the characterisation tab around session_, which does the measuring. startMeasurement()
 * checks and clears, sessionStarted() ties the worker's signals to the plot and the feed, and
 * sessionEnded() takes over the results and decides whether they count as unsaved. Later saves go
 * through writer_ with copies of the results, and the unsaved mark falls only when the files are
 * written.
 */
#include "presenters/IVLPresenter.h"

#include "models/IVLMeasurement.h"
#include "status/StatusFeed.h"
#include "util/ThreadWorker.h"

IVLPresenter::IVLPresenter(IVLView& view, IVLMeasurement& model, QThreadPool& pool, QObject* parent)
    : TabPresenter(view, pool,
                   {FileFunctions::ivlProfilePath(), QStringLiteral("Error, could not delete profile.")},
                   parent),
      model_(model),
      session_(model, pool, writer_, messages_,
               SweepSession::Hooks{[this](WorkerSignals* worker_signals, const SettingsDict& settings) {
                                       sessionStarted(worker_signals, settings);
                                   },
                                   [this](const SweepSession::Ended& ended) -> std::optional<SettingsDict> {
                                       // Read from the view when the run ends, so changes made to
                                       // the save fields during the run count. An empty return
                                       // means that nothing is saved automatically.
                                       const SettingsDict settings = view_.getSettings();
                                       const bool autoSave =
                                           settings.integer(QStringLiteral("SAVE"),
                                                            QStringLiteral("auto_save")) != 0;
                                       if (autoSave && !ended.stopped)
                                           return settings;
                                       return std::nullopt;
                                   },
                                   [this](const SweepSession::Ended& ended) { sessionEnded(ended); }}) {
    findSettingsProfiles();
    connectCommonViewSignals();
    SlotGuard::connect(&view_, &IVLView::axis_signal, this, &IVLPresenter::plottingChanged);
    result_ = {};
    loadSettings(default_name_);
}

void IVLPresenter::startMeasurement() {
    // Asked before start_signal, so a refusal leaves the tab untouched.
    if (!mayGiveUpUnsaved())
        return;
    emit start_signal();
    const SettingsDict settings = view_.getSettings();
    const QString save = QStringLiteral("SAVE");
    if (settings.integer(save, QStringLiteral("auto_save")) != 0) {
        if (const QString problem = checkSaveFields(settings); !problem.isEmpty()) {
            messages_.failure(problem);
            // start_signal is already out, so this early return has to send its counterpart, or
            // listeners would take the run as still going.
            emit finish_signal();
            return;
        }
    }
    // Past the last check, the earlier results are dropped, and their unsaved mark must go with
    // them.
    result_ = {};
    markSaved();
    view_.resetPlot(settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")),
                    settings.integer(QStringLiteral("IVL"), QStringLiteral("meas_light")) != 0);
    saveLastUsed(settings);
    session_.start(settings, beginRecord(RunRecord::Kind::Ivl, settings));
}

// Connects the worker's signals to the view for this run. The slots go through SlotGuard, as the
// other slots of this class do.
void IVLPresenter::sessionStarted(WorkerSignals* worker_signals, const SettingsDict& settings) {
    SlotGuard::connect(worker_signals, &WorkerSignals::error, this, &IVLPresenter::displayError);
    connect(worker_signals, &WorkerSignals::next_signal, this,
            [this](const QString& pixel) { SlotGuard::invoke([&] { view_.addCurve(pixel); }); });
    connect(worker_signals, &WorkerSignals::measdata, this, [this](const QVariant& data) {
        SlotGuard::invoke([&] { view_.plotData(data.value<PixelRecord>()); });
    });
    if (feed_) {
        feed_->sweepStarted(settings);
        connect(worker_signals, &WorkerSignals::next_signal, feed_, &StatusFeed::sweepPixel);
        // The lambda keeps the feed of the start of the run, so a later change of feed_ does not
        // redirect these points.
        connect(worker_signals, &WorkerSignals::measdata, feed_,
                [feed = feed_](const QVariant& data) { feed->sweepPoint(data.value<PixelRecord>()); });
        connect(worker_signals, &WorkerSignals::finished, feed_, &StatusFeed::sweepEnding);
    }
    announceRun(RunProgress::Kind::Sweep, settings, worker_signals);
}

void IVLPresenter::stopMeasurement() {
    session_.stop();
}

// Messages follow the new feed at once, and null ends their copying. Pixels and points reach a
// feed only if it was set before sessionStarted() ran.
void IVLPresenter::setStatusFeed(StatusFeed* feed) {
    feed_ = feed;
    if (!feed_) {
        messages_.setAlso({});
        return;
    }
    messages_.setAlso([feed](const QString& text, bool failure) {
        feed->message(StatusFeed::kCharacterisationTab, text, failure);
    });
}

void IVLPresenter::sessionEnded(const SweepSession::Ended& ended) {
    if (feed_)
        feed_->sweepEnded(ended.failed || ended.early ? RunNotice::Kind::Failed
                          : ended.stopped             ? RunNotice::Kind::Stopped
                                                      : RunNotice::Kind::Finished,
                          ended.record.error.value_or(QString()));
    result_ = ended.results;
    // Nothing measured before the error: the error dialog says all there is. Results that could not
    // be saved, and those of an aborted run or of a run without automatic saving, are kept for
    // "Save Data" and marked, so that closing the window asks first.
    if (!result_.empty() && !(ended.save_tried && ended.saved))
        markUnsaved();
    // Sent after result_ and the mark are set, so that listeners find the state of the ended run.
    emit finish_signal();
    messages_.message(QStringLiteral("Measurement finished"));
}

void IVLPresenter::saveData() {
    saveResults({});
}

// The task gets copies of the results, settings and record, so a new run cannot change them while
// they are written. The save fields come from the view as they are now, the run's settings from
// the model.
void IVLPresenter::saveResults(std::function<void(bool saved)> then) {
    auto saved = std::make_shared<bool>(false);
    writer_.post(
        [saved, results = result_, save = view_.getSettings(), run = model_.setting_dict,
         record = session_.record()](MessageSink& sink) {
            *saved = SaveFlow::saveIvlData(results, save, run, sink, {}, &record);
        },
        [this, saved, then = std::move(then)] {
            // The shared flag carries the outcome from the writing task to this callback. After a
            // failure the mark stays, so the results can be saved again.
            if (*saved)
                markSaved();
            if (then)
                then(*saved);
        },
        QStringLiteral("the data and settings files of the characterisation run"));
}

void IVLPresenter::plottingChanged() {
    // result_ is empty from the start of a run until its end, so a change of axes during a run
    // redraws nothing here.
    if (!result_.empty())
        view_.changePlottedData(result_);
}
