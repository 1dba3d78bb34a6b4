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
    : RunCommand(options, console, parent), model_(std::make_unique<IVLMeasurement>()),
      session_(*model_, pool(), writer(), runMessages(),
               SweepSession::Hooks{
                   [this](WorkerSignals* worker_signals, const SettingsDict&) { follow(worker_signals); },
                   // A terminal has no later "Save Data": whatever was measured is saved.
                   [this](const SweepSession::Ended&) -> std::optional<SettingsDict> { return settings_; },
                   [this](const SweepSession::Ended& ended) { conclude(statusOf(ended)); }}) {}

IvlCommand::~IvlCommand() = default;

bool IvlCommand::check() {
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

void IvlCommand::begin() {
    session_.start(settings_,
                   RunRecord::begin(RunRecord::Kind::Ivl, QStringLiteral("quarvel-cli"), settings_));
}

void IvlCommand::requestStop() {
    session_.stop();
}

int IvlCommand::statusOf(const SweepSession::Ended& ended) {
    const ResultsByPixel& data = ended.results;
    if (data.empty())
        console_.message(SaveFlow::noDataText());
    else if (!ended.saved)
        recover(data);

    if (ended.failed || (!data.empty() && !ended.saved))
        return Failed;
    if (ended.early) {
        // The run gave up on a pixel and said why in its messages.
        console_.failure(ended.early_text);
        return Failed;
    }
    if (stopSignal_ != 0)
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
