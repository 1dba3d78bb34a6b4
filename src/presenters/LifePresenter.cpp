#include "presenters/LifePresenter.h"

#include <memory>
#include <optional>

#include "models/LifeMeasurement.h"
#include "util/ThreadWorker.h"

LifePresenter::LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent)
    : TabPresenter(view, pool,
                   {FileFunctions::lifetimeProfilePath(), QStringLiteral("Error deleting profile.")}, parent),
      model_(model), run_(pool, [&model] { model.setStop(); }), rows_(writer_) {
    findSettingsProfiles();
    connectCommonViewSignals();
    auto_save_ = true;
    loadSettings(default_name_);
}

// The files are created on the writer thread, with the header of every file synced, and the run
// starts once they are there; a start whose files cannot be created is refused as before.
void LifePresenter::startMeasurement() {
    emit start_signal();
    const SettingsDict settings = view_.getSettings();
    run_address_ = settings.text(QStringLiteral("SYSTEM"), QStringLiteral("address"));
    view_.resetPlot(settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")));
    saveLastUsed(settings);
    view_.changePlotAxes(settings.section(QStringLiteral("LIFETIME")));
    starting_ = true;
    cancelled_ = false;
    if (settings.integer(QStringLiteral("SAVE"), QStringLiteral("auto_save")) != 0) {
        auto_save_ = true;
        createDataFiles(settings, [this, settings](bool created) { startRun(settings, created); });
    } else {
        auto_save_ = false;
        startRun(settings, true);
    }
}

void LifePresenter::startRun(const SettingsDict& settings, bool goAhead) {
    starting_ = false;
    // "Abort" while the files were being created: the run never starts.
    if (!goAhead || cancelled_) {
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

void LifePresenter::createDataFiles(const SettingsDict& settings, std::function<void(bool created)> then) {
    auto created = std::make_shared<std::optional<QStringList>>();
    writer_.post(
        [settings, created](MessageSink& sink) {
            bool ok = false;
            const QStringList files = SaveFlow::createLifetimeFiles(settings, sink, &ok);
            if (ok)
                *created = files;
        },
        [this, settings, created, then = std::move(then)] {
            data_files_ = created->value_or(QStringList());
            if (*created)
                rows_.begin(settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")),
                            data_files_);
            if (then)
                then(created->has_value());
        });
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
    if (starting_)
        cancelled_ = true;
    run_.requestStop();
}

void LifePresenter::finishWriting() {
    rows_.finish();
}

void LifePresenter::measurementFinished() {
    emit finish_signal();
}
