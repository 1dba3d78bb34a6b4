#pragma once

#include <chrono>

#include <QObject>
#include <QString>

// Turns what ends a program from outside (Ctrl+C, a termination request, a closed terminal, and on
// Windows the console's close and the session's end) into a Qt signal on the thread that installed
// it, so that a run can be stopped and switched off first. The operating-system handler does
// nothing but hand the event over (a byte into a pipe on POSIX, an atomic flag on Windows);
// everything else happens in the event loop. One instance at a time per process.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    // Also tells a close or session end that waits for stopCompleted() that nothing is left to do.
    ~StopSignals() override;

    // Exit status conventional for a program ended by this request (128 + signal number).
    static int exitStatusFor(int signalNumber);

    // The stop asked for is done: the run has ended, switched off, with its rows written. On
    // Windows the console's close and the session's end take the process as soon as their handler
    // returns; the handler waits for this call, at most kEndWait.
    void stopCompleted();

    // How long a Windows close or session end is held up for the stop; the system takes the process
    // after 5 s whatever it does.
    static constexpr std::chrono::milliseconds kEndWait{4500};

signals:
    // name: "Ctrl+C (SIGINT)", "SIGTERM", "SIGHUP" (on Windows "Ctrl+C", "close request",
    // "session end"); number: the signal number it stands for (2, 15, 1).
    void stopRequested(const QString& name, int number);

private:
    struct Impl;
    Impl* impl_;
};

// A write to a closed pipe or socket (the reader of the output went away) fails with an error the
// writer can ignore, instead of ending the process (POSIX: SIGPIPE is ignored; Windows has no such
// signal). Output that cannot be written must never end a run early or skip its switch-off.
void ignoreBrokenPipes();

// Whether standard error is an interactive terminal (progress lines are drawn only there).
bool stderrIsTerminal();
