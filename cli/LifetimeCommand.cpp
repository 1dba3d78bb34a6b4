#include "LifetimeCommand.h"

#include "SaveChecks.h"
#include "common/Errors.h"
#include "models/ModelMessages.h"
#include "runs/LifetimeResume.h"
#include "runs/RunPointer.h"
#include "runs/SaveFlow.h"
#include "util/DataFiles.h"
#include "util/StopSignals.h"

LifetimeCommand::LifetimeCommand(const CliOptions& options, Console& console, QObject* parent)
    : RunCommand(options, console, parent), model_(std::make_unique<LifeMeasurement>()),
      session_(*model_, pool(), writer(), runMessages(),
               LifetimeSession::Hooks{
                   [this](const QStringList& files, const QList<int>& rows) {
                       for (int i = 0; i < files.size(); ++i)
                           console_.message(options_.resume ? QStringLiteral("Data file: %1 (%2 rows so far)")
                                                                  .arg(files[i])
                                                                  .arg(rows.value(i))
                                                            : QStringLiteral("Data file: %1").arg(files[i]));
                   },
                   [this](const QList<CycleRecord>& cycles) {
                       for (const CycleRecord& cycle : cycles)
                           plotEarlier(QVariant::fromValue(cycle));
                   },
                   [this](WorkerSignals* worker_signals, const SettingsDict*) {
                       follow(worker_signals);
                       if (const std::optional<LifetimeSession::Resumed>& resumed = session_.resumed())
                           resumeProgress(resumed->origin, resumed->cycles);
                   },
                   [this](const LifetimeSession::Ended& ended) { conclude(statusOf(ended)); },
                   [this](const PixelEvents& events, bool earlier) {
                       // Those of the run before the cut-off were told then; the plot marks them.
                       watchPixelEvents(events, earlier);
                       if (earlier) {
                           plotEarlier(QVariant::fromValue(events));
                           return;
                       }
                       // Through the run's messages: to the log and the status page as well.
                       for (const PixelEvent& event : events) {
                           if (ModelMessages::isFailure(event.reason))
                               runMessages().failure(event.text);
                           else
                               runMessages().message(event.text);
                       }
                   }}) {}

LifetimeCommand::~LifetimeCommand() = default;

bool LifetimeCommand::loadSettings() {
    if (!options_.resume)
        return RunCommand::loadSettings();
    recordPath_ = *options_.resume;
    const auto refuse = [this](const QString& why) {
        // In the log too: a refusal may be all that is left of a planted record.
        runMessages().failure(
            QStringLiteral("The lifetime test of %1 is not resumed: %2").arg(recordPath_, why));
        return false;
    };
    try {
        resumedRecord_ = RunRecord::read(recordPath_);
    } catch (const QuarvelError& e) {
        return refuse(QString::fromUtf8(e.what()));
    }
    // Trusted only as far as the run would have written it, before it takes a pointer: a record that
    // leads anywhere else leaves nothing behind for the window to ask about.
    // A data file of the run's own that is missing (a folder not mounted) is no refusal: the
    // session switches off what the cut-off run may have left powered, and the test stays
    // interrupted.
    try {
        LifetimeResume::checkFiles(resumedRecord_, recordPath_);
    } catch (const FileNotFoundError&) {
    } catch (const QuarvelError& e) {
        return refuse(QString::fromUtf8(e.what()));
    }
    QString reason;
    pointer_ = RunPointer::claim(resumedRecord_, recordPath_, &reason);
    if (!pointer_)
        return refuse(reason);
    settings_ = resumedRecord_.settings;
    return true;
}

bool LifetimeCommand::check() {
    if (options_.resume)
        return true;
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
    return true;
}

void LifetimeCommand::begin() {
    if (options_.resume)
        session_.resume(recordPath_, resumedRecord_, pointer_);
    else
        session_.start(settings_,
                       RunRecord::begin(RunRecord::Kind::Lifetime, QStringLiteral("quarvel-cli"), settings_),
                       true);
}

void LifetimeCommand::requestStop() {
    session_.stop();
}

int LifetimeCommand::statusOf(const LifetimeSession::Ended& ended) {
    const bool stopped = stopSignal_ != 0;
    if (!ended.unreachable.isEmpty()) {
        // Left as it was: the record still running, its files untouched, resumable again.
        runMessages().failure(LifetimeResume::unreachableText(
            resumedRecord_.address, ended.unreachable,
            LifetimeResume::unreachableInRunner(recordPath_, resumedRecord_.address)));
        return stopped ? StopSignals::exitStatusFor(stopSignal_) : Failed;
    }
    if (!ended.began) {
        // Refused (the files said why), or stopped while the files were being created.
        if (!stopped)
            return Refused;
        console_.message(QStringLiteral("Stopped before the measurement started."));
        return StopSignals::exitStatusFor(stopSignal_);
    }
    if (ended.resume_failed)
        return Refused;
    if (ended.measured || stopped) {
        // The session's last line says how the run ended; this, how far it got.
        if (stopped)
            console_.message(
                QStringLiteral("%1 cycle(s) measured; every completed cycle is saved.").arg(ended.cycles));
        else
            console_.message(QStringLiteral("%1 cycle(s) measured.").arg(ended.cycles));
    }
    if (ended.lost_rows > 0)
        console_.failure(LifetimeSession::rowsLostText(ended.lost_rows));
    if (ended.run_error || ended.lost_rows > 0)
        return Failed;
    if (stopped)
        return StopSignals::exitStatusFor(stopSignal_);
    // A resumed test past its end measured nothing: done once its system is switched off.
    if (ended.end_passed)
        return ended.reached_end ? Done : Failed;
    if (!ended.reached_end) {
        console_.failure(QStringLiteral("Measurement ended before its duration."));
        return Failed;
    }
    return Done;
}
