/*
 * Takes a sweep from its start to the point where the driver is told of its end. The worker's
 * signals fill the results, the last message and the error while it runs; onEnded then settles the
 * end reason, asks the driver where to save and posts the save to the writer. Both ways out of
 * onEnded lead through the writer to finished(), and running() stays true until then.
 */
#include "runs/SweepSession.h"

#include <memory>

#include "models/IVLMeasurement.h"
#include "runs/FileWriter.h"
#include "runs/MessageSink.h"
#include "runs/SaveFlow.h"
#include "util/ThreadWorker.h"

// Model, writer and sink are held by reference, so they must outlive the session.
SweepSession::SweepSession(IVLMeasurement& model, QThreadPool& pool, FileWriter& writer, MessageSink& sink,
                           Hooks hooks, QObject* parent)
    : QObject(parent), model_(model), writer_(writer), sink_(sink), hooks_(std::move(hooks)),
      run_(pool, [&model] { model.setStop(); }) {
    connect(&run_, &RunControl::ended, this, &SweepSession::onEnded);
}

SweepSession::~SweepSession() = default;

void SweepSession::start(const SettingsDict& settings, const RunRecord& record) {
    stop_ = false;
    running_ = true;
    sweep_ = {};
    ended_ = {};
    record_ = record;
    last_message_.clear();
    // The worker's function captures the model pointer alone, so it does not touch the session's
    // members.
    IVLMeasurement* model = &model_;
    auto* worker = new Worker(
        [model](const SettingsDict& setting_dict, const MessageCallback& message, const DataCallback& data,
                const NextCallback& next) { return model->measurement(setting_dict, message, data, next); },
        settings);
    WorkerSignals* signals_ = worker->workerSignals();
    // Plain messages and failures share one field, as either may hold the reason why a run gave up
    // on a pixel.
    connect(signals_, &WorkerSignals::message, this, [this](const QString& text) { last_message_ = text; });
    connect(signals_, &WorkerSignals::failure, this, [this](const QString& text) { last_message_ = text; });
    // An error is only noted here; the end itself comes through RunControl::ended.
    connect(signals_, &WorkerSignals::error, this, [this](const ErrorReport& report) {
        ended_.failed = true;
        record_.error = report.error_value;
    });
    connect(signals_, &WorkerSignals::next_signal, this,
            [this](const QString& pixel) { sweep_.next(pixel); });
    connect(signals_, &WorkerSignals::measdata, this,
            [this](const QVariant& data) { sweep_.data(data.value<PixelRecord>()); });
    connect(signals_, &WorkerSignals::result, this,
            [this](const QVariant& results) { sweep_.returned(results.value<ResultsByPixel>()); });
    sink_.message(QStringLiteral("Measurement started"));
    // Called after the session's own connections and before the worker starts, so the driver can
    // connect without missing a signal.
    if (hooks_.started)
        hooks_.started(signals_, settings);
    run_.start(worker, &sink_);
}

void SweepSession::stop() {
    stop_ = true;
    run_.requestStop();
}

// The record's end, then the save the driver asks for, after which the end is told.
void SweepSession::onEnded() {
    ended_.stopped = stop_;
    ended_.results = sweep_.results();
    record_.ended = QDateTime::currentDateTime();
    record_.addReadingWarnings(model_.takeReadingWarnings());
    const int selected =
        record_.settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")).size();
    // Filled in for every run, so `early` and not this text tells whether the run ended early.
    ended_.early_text = QStringLiteral("Measurement ended early: %1 of %2 pixel(s) measured.")
                            .arg(ended_.results.size())
                            .arg(selected);
    // The order decides: a run that was stopped and also reported an error is recorded as failed.
    // With no error and no stop, one of two selected pixels measured counts as an early end.
    if (ended_.failed) {
        record_.end_reason = RunRecord::Failed;
    } else if (stop_) {
        record_.end_reason = RunRecord::Stopped;
    } else if (int(ended_.results.size()) < selected) {
        // The run gave up on a pixel and said why in its last message.
        ended_.early = true;
        record_.end_reason = RunRecord::Failed;
        record_.error = last_message_.isEmpty() ? ended_.early_text : last_message_;
    } else {
        record_.end_reason = RunRecord::Finished;
    }
    // Copied only now, so that the driver's hooks see the final end reason and error.
    ended_.record = record_;

    const std::optional<SettingsDict> saveTo = hooks_.saveTo ? hooks_.saveTo(ended_) : std::nullopt;
    if (!saveTo || ended_.results.empty()) {
        // The empty job brings the end by the same route as a real save.
        writer_.post({}, [this] { finished(); });
        return;
    }
    if (stop_ || ended_.failed)
        sink_.message(
            sweep_.savingSoFarMessage(stop_ ? SweepResults::Ending::Stopped : SweepResults::Ending::Failed));
    ended_.save_tried = true;
    // Shared by the job and its follow-up, because this function has returned by the time they
    // need it.
    auto saved = std::make_shared<bool>(false);
    // The job owns copies of all it writes, so it does not read the session's members while it
    // saves.
    writer_.post(
        [saved, results = ended_.results, save = *saveTo, run = model_.setting_dict, record = record_](
            MessageSink& sink) { *saved = SaveFlow::saveIvlData(results, save, run, sink, {}, &record); },
        [this, saved] {
            ended_.saved = *saved;
            finished();
        },
        QStringLiteral("the data and settings files of the characterisation run"));
}

void SweepSession::finished() {
    // Cleared before the hook, so the driver already sees running() as false there.
    running_ = false;
    if (hooks_.ended)
        hooks_.ended(ended_);
}
