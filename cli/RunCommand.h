#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include "CliOptions.h"
#include "Console.h"
#include "RunPlot.h"
#include "StatusWatch.h"
#include "common/ErrorReport.h"
#include "common/Records.h"
#include "common/SettingsDict.h"
#include "models/ProfileSettings.h"
#include "models/RunProgress.h"
#include "runs/FileWriter.h"
#include "runs/RunRecord.h"

class StopSignals;
class WorkerSignals;

// What the IVL and lifetime commands share as drivers of a run session (src/runs): loading the
// profile, the thread pool and the writer thread the session runs on, the progress line and the
// plot, turning Ctrl+C or SIGTERM into the session's stop, and the bound on the end: once the run has
// returned (or a stop signal came) the program leaves within RunControl::END_BOUND whatever the disk
// does, naming on standard error what could not be written by then.
class RunCommand : public QObject {
    Q_OBJECT
public:
    enum ExitStatus { Done = 0, Failed = 1, Refused = 2 };

    RunCommand(const CliOptions& options, Console& console, QObject* parent = nullptr);
    ~RunCommand() override;

    // Runs the command to its end; returns the process exit status.
    int exec();

protected:
    virtual ProfileSettings::Tab tab() const = 0;
    // The run's settings into settings_: from the profile and the command line. False refuses the
    // start (message already printed).
    virtual bool loadSettings();
    // Checks before the run; false refuses the start (message already printed).
    virtual bool check() = 0;
    // Starts the session; it calls conclude() once it has ended.
    virtual void begin() = 0;
    virtual void requestStop() = 0;
    virtual RunProgress::Kind progressKind() const = 0;

    // For the session's started hook: the progress line, the plot and the run's error follow the
    // run, and its return starts the bound on the writer.
    void follow(WorkerSignals* worker_signals);
    // What was measured before this run (a resumed test's rows, its pixels' marks), for the plot
    // and the status watchers.
    void plotEarlier(const QVariant& record);
    // What the pixel rules decided, for the status watchers (earlier: before a resumed test's cut-off).
    void watchPixelEvents(const PixelEvents& events, bool earlier);
    // The session has ended: the plot is saved and exec() returns `status`.
    void conclude(int status);

    QThreadPool& pool() { return pool_; }
    FileWriter& writer() { return writer_; }
    // The run's messages: to the console, the log and the status watchers.
    MessageSink& runMessages() { return runMessages_; }

    const CliOptions options_;
    Console& console_;
    SettingsDict settings_;
    int stopSignal_ = 0; // the signal that asked for the stop, 0 when none

private:
    void refreshProgress();
    void onStopRequested(const QString& name, int number);
    void onError(const ErrorReport& report);
    // Starts (or shortens) the bound: the program is gone `within` from now.
    void bound(std::chrono::milliseconds within);
    // The bound has passed: what is still on its way is named, and the process ends.
    [[noreturn]] void boundPassed();

    // The plot's pictures for the status server, when a watcher asked for them.
    void drawPlotIfWanted();
    QByteArray renderPlot(StatusServer::Picture picture);
    // The end of the run as a notice: how it ended, in words.
    void announceEnd(int status);

    // The run's messages go to the log and the status watchers as well as to the console.
    class LoggedConsole : public MessageSink {
    public:
        explicit LoggedConsole(Console& console) : console_(console) {}
        void message(const QString& text) override;
        void failure(const QString& text) override;
        void watchedBy(StatusWatch* watch) { watch_ = watch; }
        const QString& lastFailure() const { return last_failure_; }

    private:
        Console& console_;
        StatusWatch* watch_ = nullptr;
        QString last_failure_;
    };

    QThreadPool pool_;
    LoggedConsole runMessages_;
    FileWriter writer_; // before the sessions of the commands, after them in destruction
    QEventLoop loop_;
    QTimer progressTimer_;
    QTimer bound_;
    bool running_ = false; // the run's worker has not returned
    std::optional<RunProgress> progress_;
    std::unique_ptr<RunPlot> plot_; // with --plot or --status-port
    std::unique_ptr<StatusWatch> watch_;
    StopSignals* stopSignals_ = nullptr;
    int status_ = Failed;
};
