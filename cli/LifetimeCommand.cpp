#include "LifetimeCommand.h"

#include <cmath>

#include "SaveChecks.h"
#include "StopSignals.h"
#include "models/LifeMeasurement.h"
#include "presenters/SaveFlow.h"
#include "util/DataFiles.h"
#include "util/ThreadWorker.h"

LifetimeCommand::LifetimeCommand(const CliOptions& options, Console& console, QObject* parent)
    : RunCommand(options, console, parent), model_(std::make_unique<LifeMeasurement>()),
      writer_(runMessages()), rows_(writer_) {}

LifetimeCommand::~LifetimeCommand() = default;

bool LifetimeCommand::prepare() {
    if (const QString problem = SaveFlow::checkSaveFields(settings_); !problem.isEmpty()) {
        console_.failure(problem);
        return false;
    }
    // The same check as the IVL command's: a label holding a path would put the files outside the
    // save directory.
    const QString device = settings_.text(QStringLiteral("SAVE"), QStringLiteral("device"));
    if (const QString problem =
            SaveChecks::labelProblem(settings_, DataFiles::lifetimeDataFileName(device, 1));
        !problem.isEmpty()) {
        console_.failure(problem);
        return false;
    }
    bool ok = false;
    const QStringList files = SaveFlow::createLifetimeFiles(settings_, console_, &ok);
    if (!ok)
        return false;
    rows_.begin(settings_.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")), files);
    for (const QString& file : files)
        console_.message(QStringLiteral("Data file: %1").arg(file));
    return true;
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
    // Each row goes to the file of the pixel it was measured on, whatever order the cycle holds.
    rows_.write(record.value<CycleRecord>());
}

void LifetimeCommand::onResult(const QVariant& value) {
    haveResult_ = true;
    reachedDuration_ = value.toBool();
}

int LifetimeCommand::finish() {
    const int failedRows = rows_.finish();
    const bool stopped = stopSignal_ != 0;
    if (stopped)
        console_.message(
            QStringLiteral("Measurement stopped after %1 cycle(s); every completed cycle is saved.")
                .arg(cycles_));
    else
        console_.message(QStringLiteral("%1 cycle(s) measured.").arg(cycles_));
    if (failedRows > 0)
        console_.failure(QStringLiteral("%1 row(s) could not be saved.").arg(failedRows));

    if (failedRun_ || failedRows > 0)
        return Failed;
    if (stopped)
        return StopSignals::exitStatusFor(stopSignal_);
    if (!haveResult_ || !reachedDuration_) {
        console_.failure(QStringLiteral("Measurement ended before its duration."));
        return Failed;
    }
    return Done;
}
