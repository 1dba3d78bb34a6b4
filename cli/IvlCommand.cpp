#include "IvlCommand.h"

#include <cmath>

#include <cstdio>

#include "SaveChecks.h"
#include "common/Errors.h"
#include "models/IVLMeasurement.h"
#include "runs/SaveFlow.h"
#include "util/DataFiles.h"
#include "util/FilePathCheck.h"
#include "util/StopSignals.h"
#include "util/ThreadWorker.h"

IvlCommand::IvlCommand(const CliOptions& options, Console& console, QObject* parent)
    : RunCommand(options, console, parent), model_(std::make_unique<IVLMeasurement>()) {}

IvlCommand::~IvlCommand() = default;

bool IvlCommand::prepare() {
    if (const QString problem = SaveFlow::checkSaveFields(settings_); !problem.isEmpty()) {
        console_.failure(problem);
        return false;
    }
    // The files are written only after the run; a save directory or a file name that cannot take
    // them is refused now rather than after a sweep whose data would then have nowhere to go.
    const QString device = settings_.text(QStringLiteral("SAVE"), QStringLiteral("device"));
    if (const QString problem = SaveChecks::labelProblem(settings_, DataFiles::ivlDataFileName(device, 1));
        !problem.isEmpty()) {
        console_.failure(problem);
        return false;
    }
    if (const QString problem = SaveChecks::uncreatable(SaveChecks::ivlTargets(settings_));
        !problem.isEmpty()) {
        console_.failure(problem);
        return false;
    }
    return true;
}

Worker* IvlCommand::createWorker() {
    record_ = RunRecord::begin(RunRecord::Kind::Ivl, QStringLiteral("quarvel-cli"), settings_);
    IVLMeasurement* model = model_.get();
    return new Worker(
        [model](const SettingsDict& settings, const MessageCallback& message, const DataCallback& data,
                const NextCallback& next) { return model->measurement(settings, message, data, next); },
        settings_);
}

void IvlCommand::requestStop() {
    model_->setStop();
}

void IvlCommand::onNext(const QString& pixel) {
    sweep_.next(pixel);
}

void IvlCommand::onData(const QVariant& record) {
    sweep_.data(record.value<PixelRecord>());
}

void IvlCommand::onResult(const QVariant& value) {
    sweep_.returned(value.value<ResultsByPixel>());
}

int IvlCommand::finish() {
    const bool stopped = stopSignal_ != 0;
    const ResultsByPixel& data = sweep_.results();

    const int selected = settings_.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")).size();
    const bool early = !stopped && !failedRun_ && int(data.size()) < selected;
    const QString earlyText =
        QStringLiteral("Measurement ended early: %1 of %2 pixel(s) measured.").arg(data.size()).arg(selected);
    endRecord(record_);
    if (early) {
        record_.end_reason = RunRecord::Failed;
        record_.error = earlyText;
    }

    bool saved = false;
    if (data.empty()) {
        console_.message(QStringLiteral("No data to save."));
    } else {
        if (stopped || failedRun_)
            console_.message(sweep_.savingSoFarMessage(stopped ? SweepResults::Ending::Stopped
                                                               : SweepResults::Ending::Failed));
        saved = SaveFlow::saveIvlData(data, settings_, settings_, console_, {}, &record_);
        if (!saved)
            recover(data);
    }
    console_.message(QStringLiteral("Measurement finished"));

    if (failedRun_ || (!data.empty() && !saved))
        return Failed;
    if (!stopped && int(data.size()) < selected) {
        // The run gave up on a pixel and said why in its messages.
        console_.failure(earlyText);
        return Failed;
    }
    if (stopped)
        return StopSignals::exitStatusFor(stopSignal_);
    return Done;
}

void IvlCommand::recover(const ResultsByPixel& data) {
    // A measured sweep is never lost: what the save folder would not take goes elsewhere.
    const QString folder = SaveChecks::writeRecovery(data, settings_);
    if (!folder.isEmpty()) {
        console_.failure(
            QStringLiteral(
                "The data could not be saved in the save directory; the measured data were written to %1")
                .arg(folder));
        return;
    }
    console_.failure(QStringLiteral(
        "The measured data could not be written to any folder; they follow on standard output as CSV."));
    const QByteArray text = SaveChecks::recoveryText(data);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
}
