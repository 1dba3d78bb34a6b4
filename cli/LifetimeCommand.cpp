#include "LifetimeCommand.h"

#include <cmath>

#include "SaveFlow.h"
#include "StopSignals.h"
#include "models/LifeMeasurement.h"
#include "util/ThreadWorker.h"

LifetimeCommand::LifetimeCommand(const CliOptions& options, Console& console, QObject* parent)
    : RunCommand(options, console, parent), model_(std::make_unique<LifeMeasurement>()) {}

LifetimeCommand::~LifetimeCommand() = default;

bool LifetimeCommand::prepare() {
    bool ok = false;
    files_ = SaveFlow::createLifetimeFiles(settings_, console_, &ok);
    if (ok)
        for (const QString& file : files_)
            console_.message(QStringLiteral("Data file: %1").arg(file));
    return ok;
}

Worker* LifetimeCommand::createWorker() {
    LifeMeasurement* model = model_.get();
    return new Worker(
        [model](const SettingsDict& settings, const MessageCallback& message, const DataCallback& data,
                const NextCallback& next) { return model->measurement(settings, message, data, next); },
        settings_);
}

void LifetimeCommand::requestStop() {
    model_->setStop();
}

void LifetimeCommand::onData(const QVariant& record) {
    ++cycles_;
    failedRows_ += SaveFlow::appendLifetimeCycle(record.value<CycleRecord>(), files_, console_);
}

void LifetimeCommand::onResult(const QVariant& value) {
    haveResult_ = true;
    reachedDuration_ = value.toBool();
}

int LifetimeCommand::finish() {
    const bool stopped = stopSignal_ != 0;
    if (stopped)
        console_.message(
            QStringLiteral("Measurement stopped after %1 cycle(s); every completed cycle is saved.")
                .arg(cycles_));
    else
        console_.message(QStringLiteral("%1 cycle(s) measured.").arg(cycles_));
    if (failedRows_ > 0)
        console_.failure(QStringLiteral("%1 row(s) could not be saved.").arg(failedRows_));

    if (failedRun_ || failedRows_ > 0)
        return Failed;
    if (stopped)
        return StopSignals::exitStatusFor(stopSignal_);
    if (!haveResult_ || !reachedDuration_) {
        console_.failure(QStringLiteral("Measurement ended before its duration."));
        return Failed;
    }
    return Done;
}
