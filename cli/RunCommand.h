#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QEventLoop>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include "CliOptions.h"
#include "Console.h"
#include "ProfileSettings.h"
#include "RunPlot.h"
#include "common/ErrorReport.h"
#include "common/SettingsDict.h"
#include "models/RunProgress.h"
#include "runs/RunControl.h"
#include "runs/RunRecord.h"

class Worker;

// What the IVL and lifetime commands share: loading the profile, running the model's run function
// on a worker in a thread pool (through the run control the window's presenters use too), the
// progress line, and turning Ctrl+C or SIGTERM into the model's stop request.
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
    // The first line of the run.
    virtual QString startedText() const { return QStringLiteral("Measurement started"); }
    // Checks and files before the run; false refuses the start (message already printed).
    virtual bool prepare() = 0;
    virtual Worker* createWorker() = 0;
    virtual void requestStop() = 0;
    virtual void onData(const QVariant& record) = 0;
    virtual void onResult(const QVariant& value) = 0;
    virtual void onNext(const QString&) {}
    virtual RunProgress::Kind progressKind() const = 0;
    // Data measured before this run (a resumed test's rows), handed one by one to `each` for the
    // plot.
    virtual void earlierData(const std::function<void(const QVariant& record)>& each) { Q_UNUSED(each) }
    // After the run; returns the exit status.
    virtual int finish() = 0;

    void refreshProgress();
    // The run's messages: to the console and the log.
    MessageSink& runMessages() { return runMessages_; }

    // The end of the run for its record: "failed" with the error's text, "stopped" by a signal,
    // else "finished".
    void endRecord(RunRecord& record) const;

    const CliOptions options_;
    Console& console_;
    SettingsDict settings_;
    bool failedRun_ = false; // the worker reported an error
    QString runError_;       // the text of that error
    QString lastRunMessage_; // the run's last message, which tells why a run gave up
    int stopSignal_ = 0;     // the signal that asked for the stop, 0 when none

private:
    // After the run has ended: finish() and the plot; returns the exit status.
    int conclude();
    void onStopRequested(const QString& name, int number);
    void onError(const ErrorReport& report);

    // The run's messages go to the log as well as to the console.
    class LoggedConsole : public MessageSink {
    public:
        explicit LoggedConsole(Console& console) : console_(console) {}
        void message(const QString& text) override;
        void failure(const QString& text) override;

    private:
        Console& console_;
    };

    QThreadPool pool_;
    RunControl control_;
    LoggedConsole runMessages_;
    QEventLoop loop_;
    QTimer progressTimer_;
    std::optional<RunProgress> progress_;
    std::unique_ptr<RunPlot> plot_; // with --plot
};
