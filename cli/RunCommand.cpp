/*
 * Drives one measurement run from the loaded profile to the exit status. exec() either refuses
 * early or sets up the stop signals, the status watch, the plot and the progress, in that order,
 * then calls begin() and stays in the event loop until conclude() quits it. On the way the
 * worker's signals, connected in follow(), feed the progress line, the plot and the status feed. A
 * stop signal or the worker's return starts one shared timer; if conclude() does not stop it in
 * time, boundPassed() ends the process.
 */
#include "RunCommand.h"

#include <cstdio>
#include <cstdlib>

#include "Progress.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "plots/PlotExport.h"
#include "runs/RunControl.h"
#include "util/FileFunctions.h"
#include "util/StopSignals.h"
#include "util/ThreadWorker.h"

namespace {
const Logger& log() {
    static const Logger logger(QStringLiteral("quarvel-cli"));
    return logger;
}
} // namespace

// writer_ is handed runMessages_, and members are initialised in the order of their declaration,
// so runMessages_ has to stay declared before writer_.
RunCommand::RunCommand(const CliOptions& options, Console& console, QObject* parent)
    : QObject(parent), options_(options), console_(console), runMessages_(console), writer_(runMessages_) {
    progressTimer_.setInterval(1000);
    connect(&progressTimer_, &QTimer::timeout, this, &RunCommand::refreshProgress);
    // A watcher who asks for the plot between cycles gets it within a second.
    connect(&progressTimer_, &QTimer::timeout, this, &RunCommand::drawPlotIfWanted);
    bound_.setSingleShot(true);
    connect(&bound_, &QTimer::timeout, this, &RunCommand::boundPassed);
}

// pool_ is destroyed after the members declared below it. Waiting here lets its jobs return while
// the members they may use still exist.
RunCommand::~RunCommand() {
    pool_.waitForDone();
}

// settings_ is assigned only when both the reading and the conversion have succeeded; after a
// refusal it is as it was before.
bool RunCommand::loadSettings() {
    try {
        const IniStore::Reading profile = FileFunctions::readIniReading(options_.profile);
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

int RunCommand::exec() {
    if (!loadSettings())
        return Refused;
    if (!check())
        return Refused;

    StopSignals stopSignals;
    stopSignals_ = &stopSignals;
    connect(&stopSignals, &StopSignals::stopRequested, this, &RunCommand::onStopRequested);
    const bool lifetime = progressKind() == RunProgress::Kind::Lifetime;
    watch_ = std::make_unique<StatusWatch>(options_, lifetime);
    if (!watch_->start(console_))
        return Refused;
    // Messages sent through runMessages_ before this point would reach the log and the console but
    // not the watchers.
    runMessages_.watchedBy(watch_.get());
    const QString device = settings_.text(QStringLiteral("SAVE"), QStringLiteral("device"));
    if (lifetime)
        watch_->feed().lifetimeStarting(
            device, settings_.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")),
            settings_.real(QStringLiteral("LIFETIME"), QStringLiteral("duration")));
    else
        watch_->feed().sweepStarted(settings_);
    // With a status port alone the plot serves only the watchers' pictures; conclude() saves it to
    // a file just when --plot was given.
    if (options_.plot || options_.status_port)
        plot_ = std::make_unique<RunPlot>(
            progressKind() == RunProgress::Kind::Sweep ? RunPlot::Kind::Sweep : RunPlot::Kind::Lifetime,
            settings_);
    // Has to be set before the run starts: the slots in follow() use progress_ without testing it.
    progress_.emplace(progressKind(), settings_);
    progressTimer_.start();
    refreshProgress();
    // The run is concluded (its files and plot written) as soon as it has ended, inside the event
    // loop: on Windows the session's end waits for the stop in a loop of its own, and takes the
    // process once the stop is reported complete.
    begin();
    // conclude() has to be reached from inside this loop, since a quit() made before exec() has no
    // effect.
    loop_.exec();
    // The object pointed to is a local of this function and ends with it.
    stopSignals_ = nullptr;
    return status_;
}

// Must be called after exec() has set up watch_ and progress_. With `this` as the context object,
// signals emitted on a pool thread are delivered through the event loop, so progress_, plot_ and
// watch_ are used here from one thread.
void RunCommand::follow(WorkerSignals* worker_signals) {
    running_ = true;
    connect(worker_signals, &WorkerSignals::next_signal, this, [this](const QString& text) {
        progress_->next(text);
        if (plot_)
            plot_->next(text);
        if (progressKind() == RunProgress::Kind::Sweep)
            watch_->feed().sweepPixel(text);
        refreshProgress();
    });
    connect(worker_signals, &WorkerSignals::measdata, this, [this](const QVariant& record) {
        progress_->data(record);
        if (plot_)
            plot_->data(record);
        // Drawn for a watcher who looks at it, before the cycle is announced, so the page that asks
        // again on the announcement gets this one.
        if (plot_)
            watch_->drawPlot([this](StatusServer::Picture picture) { return renderPlot(picture); }, true);
        // In a lifetime run only cycles go to the feed from here. Another record, such as
        // PixelEvents, has by now gone to progress_ and plot_; its way to the feed is
        // watchPixelEvents().
        if (progressKind() == RunProgress::Kind::Sweep)
            watch_->feed().sweepPoint(record.value<PixelRecord>());
        else if (record.userType() == qMetaTypeId<CycleRecord>())
            watch_->feed().lifetimeCycle(record.value<CycleRecord>());
        refreshProgress();
    });
    connect(worker_signals, &WorkerSignals::error, this, &RunCommand::onError);
    // The run has returned: its last rows and its record go to the disk within the bound.
    connect(worker_signals, &WorkerSignals::finished, this, [this] {
        // Cleared before the bound is set, so that boundPassed() warns about the instrument only
        // while the worker is still out.
        running_ = false;
        if (progressKind() == RunProgress::Kind::Sweep)
            watch_->feed().sweepEnding();
        bound(RunControl::WRITE_BOUND);
    });
}

void RunCommand::plotEarlier(const QVariant& record) {
    if (plot_)
        plot_->data(record);
    if (record.userType() == qMetaTypeId<CycleRecord>())
        watch_->feed().earlierCycle(record.value<CycleRecord>());
}

// The earlier rows are closed with earlierEnd() before their events follow. The feed's flag has
// the opposite sense to `earlier`: events from before a resumed start are passed with false.
void RunCommand::watchPixelEvents(const PixelEvents& events, bool earlier) {
    if (earlier)
        watch_->feed().earlierEnd();
    watch_->feed().pixelEvents(events, !earlier);
}

void RunCommand::drawPlotIfWanted() {
    if (plot_ && watch_)
        watch_->drawPlot([this](StatusServer::Picture picture) { return renderPlot(picture); }, false);
}

QByteArray RunCommand::renderPlot(StatusServer::Picture picture) {
    return plot_->render(picture == StatusServer::Picture::Svg ? PlotExport::Format::Svg
                                                               : PlotExport::Format::Png);
}

// The signal is tested before the status, so a run that was asked to stop is announced as stopped
// whether it concluded with Done or Failed.
void RunCommand::announceEnd(int status) {
    if (stopSignal_ != 0)
        watch_->ended(
            RunNotice::Kind::Stopped,
            QStringLiteral("stopped by signal %1; the instrument is switched off.").arg(stopSignal_));
    else if (status == Done)
        watch_->ended(RunNotice::Kind::Finished, QStringLiteral("the test reached its end."));
    else
        watch_->ended(RunNotice::Kind::Failed, runMessages_.lastFailure().isEmpty()
                                                   ? QStringLiteral("the run failed.")
                                                   : runMessages_.lastFailure());
}

void RunCommand::conclude(int status) {
    // Getting here is what meets the bound, so its timer is stopped before anything else.
    bound_.stop();
    progressTimer_.stop();
    console_.endProgress();
    pool_.waitForDone();
    status_ = status;
    if (watch_) {
        // The last picture is offered before the end is announced, so it already holds all the
        // data when the watchers hear of the end.
        drawPlotIfWanted();
        announceEnd(status);
    }
    if (plot_ && options_.plot) {
        // Whatever the run reached is drawn, as the tab would show it.
        if (const QString problem = plot_->save(*options_.plot); !problem.isEmpty()) {
            console_.failure(problem);
            // A plot that cannot be saved turns Done into Failed; any other status stays as it is.
            if (status_ == Done)
                status_ = Failed;
        } else {
            console_.message(QStringLiteral("Plot saved to %1").arg(*options_.plot));
        }
    }
    if (stopSignals_)
        stopSignals_->stopCompleted();
    loop_.quit();
}

void RunCommand::refreshProgress() {
    if (progress_)
        console_.progress(Progress::line(progress_->text(), progress_->elapsed()));
}

// The first signal fixes stopSignal_ and starts the bound. A further one changes neither, so the
// time left still counts from the first, but it calls requestStop() again, which therefore has to
// bear repeated calls.
void RunCommand::onStopRequested(const QString& name, int number) {
    if (stopSignal_ != 0) {
        console_.message(
            QStringLiteral("Already stopping: the instrument is being switched off, please wait."));
        requestStop();
        return;
    }
    stopSignal_ = number;
    console_.message(
        QStringLiteral("%1 received: stopping the measurement and switching the instrument off.").arg(name));
    // The timer runs out END_MARGIN early, which leaves boundPassed() that long to report and end
    // the process within END_BOUND.
    bound(RunControl::END_BOUND - RunControl::END_MARGIN);
    requestStop();
}

// A running bound can be shortened but not extended. With 5 s left, a call for 10 s is ignored and
// a call for 2 s restarts the timer at 2 s. So the worker's return after a stop signal cannot push
// the end further away.
void RunCommand::bound(std::chrono::milliseconds within) {
    if (bound_.isActive() && std::chrono::milliseconds(bound_.remainingTime()) <= within)
        return;
    bound_.start(within);
}

void RunCommand::boundPassed() {
    console_.endProgress();
    if (running_)
        runMessages_.failure(
            QStringLiteral("The measurement has not ended %1 s after the stop; the instrument "
                           "may still be switched on: switch it off with quarvel-cli "
                           "switch-off.")
                .arg(RunControl::END_BOUND.count()));
    const QStringList what = writer_.unfinished();
    if (!what.isEmpty())
        runMessages_.failure(FileWriter::unwrittenText(what));
    // std::_Exit() runs no destructors and need not flush the C streams, so the messages just
    // printed could be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    // The writer's thread (or the run's) still holds a job that does not return, so nothing can be
    // taken down in order: the process ends here.
    std::_Exit(Failed);
}

// The log gets the whole report, one entry for each line; the console gets just the error's type
// and value.
void RunCommand::onError(const ErrorReport& report) {
    for (const QString& line : report.lines)
        log().error(line.trimmed());
    console_.failure(QStringLiteral("Measurement failed: %1: %2").arg(report.error_type, report.error_value));
}

void RunCommand::LoggedConsole::message(const QString& text) {
    log().info(text);
    console_.message(text);
    if (watch_)
        watch_->feed().message(watch_->tab(), text, false);
}

void RunCommand::LoggedConsole::failure(const QString& text) {
    log().error(text);
    console_.failure(text);
    // Kept for announceEnd(), which gives it to the watchers as the reason of a failed run.
    last_failure_ = text;
    if (watch_)
        watch_->feed().message(watch_->tab(), text, true);
}
