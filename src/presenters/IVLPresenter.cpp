#include "presenters/IVLPresenter.h"

#include "models/IVLMeasurement.h"
#include "util/ThreadWorker.h"

IVLPresenter::IVLPresenter(IVLView& view, IVLMeasurement& model, QThreadPool& pool, QObject* parent)
    : TabPresenter(view, pool,
                   {FileFunctions::ivlProfilePath(), QStringLiteral("Error, could not delete profile.")},
                   parent),
      model_(model), run_(pool, [&model] { model.setStop(); }) {
    findSettingsProfiles();
    connectCommonViewSignals();
    SlotGuard::connect(&view_, &IVLView::data_save_signal, this, &IVLPresenter::saveData);
    SlotGuard::connect(&view_, &IVLView::axis_signal, this, &IVLPresenter::plottingChanged);
    result_ = {};
    loadSettings(default_name_);
}

void IVLPresenter::startMeasurement() {
    if (unsaved_ &&
        !view_.askQuestion(UNSAVED_DATA_TITLE,
                           QStringLiteral("There is unsaved data, start a new measurement anyway?")))
        return;
    emit start_signal();
    const SettingsDict settings = view_.getSettings();
    const QString save = QStringLiteral("SAVE");
    if (settings.integer(save, QStringLiteral("auto_save")) != 0) {
        if (const QString problem = checkSaveFields(settings); !problem.isEmpty()) {
            messages_.failure(problem);
            emit finish_signal();
            return;
        }
    }
    stop_ = false;
    result_ = {};
    sweep_ = {};
    markSaved();
    view_.resetPlot(settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")),
                    settings.integer(QStringLiteral("IVL"), QStringLiteral("meas_light")) != 0);
    saveLastUsed(settings);
    run_record_ = beginRecord(RunRecord::Kind::Ivl, settings);

    IVLMeasurement* model = &model_;
    auto* worker = new Worker(
        [model](const SettingsDict& setting_dict, const MessageCallback& message, const DataCallback& data,
                const NextCallback& next) { return model->measurement(setting_dict, message, data, next); },
        settings);
    WorkerSignals* signals_ = worker->workerSignals();
    SlotGuard::connect(signals_, &WorkerSignals::error, this, &IVLPresenter::runFailed);
    last_message_.clear();
    connect(signals_, &WorkerSignals::message, this, [this](const QString& text) { last_message_ = text; });
    connect(signals_, &WorkerSignals::failure, this, [this](const QString& text) { last_message_ = text; });
    SlotGuard::connect(signals_, &WorkerSignals::error, this, &IVLPresenter::displayError);
    SlotGuard::connect(signals_, &WorkerSignals::next_signal, this, &IVLPresenter::addCurve);
    SlotGuard::connect(signals_, &WorkerSignals::measdata, this, &IVLPresenter::plotData);
    SlotGuard::connect(signals_, &WorkerSignals::result, this, &IVLPresenter::getResult);
    SlotGuard::connect(signals_, &WorkerSignals::finished, this, &IVLPresenter::measurementFinished);
    messages_.message(QStringLiteral("Measurement started"));
    announceRun(RunProgress::Kind::Sweep, settings, signals_);
    run_.start(worker, &messages_);
}

void IVLPresenter::stopMeasurement() {
    stop_ = true;
    run_.requestStop();
}

void IVLPresenter::runFailed(const ErrorReport& report) {
    run_record_.ended = QDateTime::currentDateTime();
    run_record_.end_reason = RunRecord::Failed;
    run_record_.error = report.error_value;
}

void IVLPresenter::getResult(const QVariant& results) {
    sweep_.returned(results.value<ResultsByPixel>());
    run_record_.ended = QDateTime::currentDateTime();
    run_record_.end_reason = stop_ ? RunRecord::Stopped : RunRecord::Finished;
    // A run that gave up on a pixel said why in its last message.
    const int selected =
        run_record_.settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")).size();
    if (!stop_ && int(sweep_.results().size()) < selected) {
        run_record_.end_reason = RunRecord::Failed;
        if (!last_message_.isEmpty())
            run_record_.error = last_message_;
    }
    keepResults(false);
}

// After the automatic save, which the writer may still be busy with: its messages come first, and
// the controls come back once the files are written.
void IVLPresenter::measurementFinished() {
    if (!sweep_.hasReturned())
        keepResults(true);
    writer_.post({}, [this] {
        emit finish_signal();
        messages_.message(QStringLiteral("Measurement finished"));
    });
}

void IVLPresenter::keepResults(bool failed) {
    result_ = sweep_.results();
    // Nothing measured before the error: the error dialog says all there is.
    if (failed && result_.empty())
        return;
    const SettingsDict settings = view_.getSettings();
    const bool autoSave = settings.integer(QStringLiteral("SAVE"), QStringLiteral("auto_save")) != 0;
    if (autoSave && !stop_) {
        if (failed)
            messages_.message(sweep_.savingSoFarMessage(SweepResults::Ending::Failed));
        // Results that could not be saved are marked, so that closing the window asks first.
        saveResults([this](bool saved) {
            if (!saved && !result_.empty())
                markUnsaved();
        });
    } else if (!result_.empty()) {
        // Kept for "Save Data"; an aborted run's too, so that closing the window asks first.
        markUnsaved();
    }
}

void IVLPresenter::markUnsaved() {
    unsaved_ = true;
    emit unsaved_signal();
}

void IVLPresenter::markSaved() {
    unsaved_ = false;
    emit saved_signal();
}

void IVLPresenter::saveData() {
    saveResults({});
}

void IVLPresenter::saveResults(std::function<void(bool saved)> then) {
    auto saved = std::make_shared<bool>(false);
    writer_.post(
        [saved, results = result_, save = view_.getSettings(), run = model_.setting_dict,
         record = run_record_](MessageSink& sink) {
            *saved = SaveFlow::saveIvlData(results, save, run, sink, {}, &record);
        },
        [this, saved, then = std::move(then)] {
            if (*saved)
                markSaved();
            if (then)
                then(*saved);
        });
}

void IVLPresenter::saveMeasurementSettings(const SettingsDict& settings) {
    SaveFlow::saveIvlSettings(settings, model_.setting_dict, messages_);
}

void IVLPresenter::addCurve(const QString& pixel) {
    sweep_.next(pixel);
    view_.addCurve(pixel);
}

void IVLPresenter::plotData(const QVariant& data) {
    const PixelRecord record = data.value<PixelRecord>();
    sweep_.data(record);
    view_.plotData(record);
}

void IVLPresenter::plottingChanged() {
    if (!result_.empty())
        view_.changePlottedData(result_);
}
