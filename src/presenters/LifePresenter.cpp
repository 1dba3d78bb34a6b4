#include "presenters/LifePresenter.h"

#include "models/LifeMeasurement.h"
#include "util/ThreadWorker.h"

LifePresenter::LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent)
    : TabPresenter(view, pool,
                   {FileFunctions::lifetimeProfilePath(), QStringLiteral("Error deleting profile.")}, parent),
      model_(model), run_(pool, [&model] { model.setStop(); }), writer_(messages_), rows_(writer_) {
    findSettingsProfiles();
    connectCommonViewSignals();
    auto_save_ = true;
    loadSettings(default_name_);
}

void LifePresenter::startMeasurement() {
    emit start_signal();
    const SettingsDict settings = view_.getSettings();
    run_address_ = settings.text(QStringLiteral("SYSTEM"), QStringLiteral("address"));
    view_.resetPlot(settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")));
    saveSettings(default_name_);
    bool goAhead = true;
    if (settings.integer(QStringLiteral("SAVE"), QStringLiteral("auto_save")) != 0) {
        auto_save_ = true;
        goAhead = createDataFiles(settings);
    } else {
        auto_save_ = false;
    }
    view_.changePlotAxes(settings.section(QStringLiteral("LIFETIME")));
    if (!goAhead) {
        emit finish_signal();
        return;
    }
    LifeMeasurement* model = &model_;
    auto* worker = new Worker(
        [model](const SettingsDict& setting_dict, const MessageCallback& message, const DataCallback& data,
                const NextCallback& next) { return model->measurement(setting_dict, message, data, next); },
        settings);
    WorkerSignals* signals_ = worker->workerSignals();
    SlotGuard::connect(signals_, &WorkerSignals::error, this, &LifePresenter::displayError);
    SlotGuard::connect(signals_, &WorkerSignals::measdata, this, &LifePresenter::getData);
    SlotGuard::connect(signals_, &WorkerSignals::finished, this, &LifePresenter::measurementFinished);
    messages_.message(QStringLiteral("Measurement started"));
    announceRun(RunProgress::Kind::Lifetime, settings, signals_);
    run_.start(worker, &messages_);
}

bool LifePresenter::createDataFiles(const SettingsDict& settings) {
    bool ok = false;
    data_files_ = SaveFlow::createLifetimeFiles(settings, messages_, &ok);
    if (ok)
        rows_.begin(settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")), data_files_);
    return ok;
}

void LifePresenter::saveMeasurementSettings(const SettingsDict& settings) {
    SaveFlow::saveLifetimeSettings(settings, messages_);
}

// Written before it is plotted: a plot that fails must not cost the row.
void LifePresenter::getData(const QVariant& data) {
    const CycleRecord cycle = data.value<CycleRecord>();
    if (auto_save_)
        saveData(cycle);
    view_.plotData(cycle);
}

void LifePresenter::saveData(const CycleRecord& data) {
    rows_.write(data);
}

void LifePresenter::stopMeasurement() {
    run_.requestStop();
}

void LifePresenter::finishWriting() {
    rows_.finish();
}

void LifePresenter::measurementFinished() {
    emit finish_signal();
}
