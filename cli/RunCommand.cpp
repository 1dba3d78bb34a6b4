#include "RunCommand.h"

#include "Progress.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "util/FileFunctions.h"
#include "util/StopSignals.h"
#include "util/ThreadWorker.h"

namespace {
const Logger& log() {
    static const Logger logger(QStringLiteral("quarvel-cli"));
    return logger;
}
} // namespace

RunCommand::RunCommand(const CliOptions& options, Console& console, QObject* parent)
    : QObject(parent), options_(options), console_(console), control_(pool_, [this] { requestStop(); }),
      runMessages_(console) {
    progressTimer_.setInterval(1000);
    connect(&progressTimer_, &QTimer::timeout, this, &RunCommand::refreshProgress);
}

RunCommand::~RunCommand() {
    pool_.waitForDone();
}

bool RunCommand::loadSettings() {
    try {
        const IniStore::Profile profile = FileFunctions::readIniFile(options_.profile);
        settings_ = ProfileSettings::fromProfile(
            profile, tab(),
            ProfileSettings::Overrides{options_.address, options_.directory, options_.device});
    } catch (const FileNotFoundError&) {
        console_.failure(QStringLiteral("Settings profile not found: %1").arg(options_.profile));
        return false;
    } catch (const SettingsError& e) {
        console_.failure(QStringLiteral("Error loading settings. %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

void RunCommand::endRecord(RunRecord& record) const {
    record.ended = QDateTime::currentDateTime();
    if (failedRun_) {
        record.end_reason = RunRecord::Failed;
        record.error = runError_;
    } else if (stopSignal_ != 0) {
        record.end_reason = RunRecord::Stopped;
    } else {
        record.end_reason = RunRecord::Finished;
    }
}

int RunCommand::exec() {
    if (!loadSettings())
        return Refused;

    StopSignals stopSignals;
    connect(&stopSignals, &StopSignals::stopRequested, this, &RunCommand::onStopRequested);
    if (!prepare())
        return Refused;
    if (stopSignal_ != 0) {
        console_.message(QStringLiteral("Stopped before the measurement started."));
        return StopSignals::exitStatusFor(stopSignal_);
    }

    if (options_.plot)
        plot_ = std::make_unique<RunPlot>(
            progressKind() == RunProgress::Kind::Sweep ? RunPlot::Kind::Sweep : RunPlot::Kind::Lifetime,
            settings_);
    if (plot_)
        earlierData([this](const QVariant& record) { plot_->data(record); });
    Worker* worker = createWorker();
    WorkerSignals* signals_ = worker->workerSignals();
    connect(signals_, &WorkerSignals::next_signal, this, [this](const QString& text) {
        onNext(text);
        progress_->next(text);
        if (plot_)
            plot_->next(text);
        refreshProgress();
    });
    connect(signals_, &WorkerSignals::measdata, this, [this](const QVariant& record) {
        onData(record);
        progress_->data(record);
        if (plot_)
            plot_->data(record);
        refreshProgress();
    });
    connect(signals_, &WorkerSignals::message, this, [this](const QString& text) { lastRunMessage_ = text; });
    connect(signals_, &WorkerSignals::failure, this, [this](const QString& text) { lastRunMessage_ = text; });
    connect(signals_, &WorkerSignals::result, this, &RunCommand::onResult);
    connect(signals_, &WorkerSignals::error, this, &RunCommand::onError);
    // The run is concluded (its files and plot written) as soon as it has ended, inside the event
    // loop: on Windows the session's end waits for the stop in a loop of its own, and takes the
    // process once the stop is reported complete.
    int status = Failed;
    connect(&control_, &RunControl::ended, &stopSignals, [this, &stopSignals, &status] {
        status = conclude();
        stopSignals.stopCompleted();
        loop_.quit();
    });

    console_.message(startedText());
    progress_.emplace(progressKind(), settings_);
    progressTimer_.start();
    refreshProgress();
    control_.start(worker, &runMessages_);
    loop_.exec();
    return status;
}

int RunCommand::conclude() {
    progressTimer_.stop();
    console_.endProgress();
    pool_.waitForDone();
    const int status = finish();
    if (!plot_)
        return status;
    // Whatever the run reached is drawn, as the tab would show it.
    if (const QString problem = plot_->save(*options_.plot); !problem.isEmpty()) {
        console_.failure(problem);
        return status == Done ? Failed : status;
    }
    console_.message(QStringLiteral("Plot saved to %1").arg(*options_.plot));
    return status;
}

void RunCommand::refreshProgress() {
    if (progress_)
        console_.progress(Progress::line(progress_->text(), progress_->elapsed()));
}

void RunCommand::onStopRequested(const QString& name, int number) {
    if (stopSignal_ != 0) {
        console_.message(
            QStringLiteral("Already stopping: the instrument is being switched off, please wait."));
        control_.requestStop();
        return;
    }
    stopSignal_ = number;
    console_.message(
        QStringLiteral("%1 received: stopping the measurement and switching the instrument off.").arg(name));
    control_.requestStop();
}

void RunCommand::onError(const ErrorReport& report) {
    failedRun_ = true;
    runError_ = report.error_value;
    for (const QString& line : report.lines)
        log().error(line.trimmed());
    console_.failure(QStringLiteral("Measurement failed: %1: %2").arg(report.error_type, report.error_value));
}

void RunCommand::LoggedConsole::message(const QString& text) {
    log().info(text);
    console_.message(text);
}

void RunCommand::LoggedConsole::failure(const QString& text) {
    log().error(text);
    console_.failure(text);
}
