#pragma once

#include <QObject>
#include <QString>

// Turns Ctrl+C, a termination request and a hang-up (closed terminal) into a Qt signal on the thread that
// installed it. The operating-system handler does nothing but hand the event over (a byte into a pipe on
// POSIX, an atomic flag on Windows); everything else happens in the event loop.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // Exit status conventional for a run ended by this request (128 + signal number).
    static int exitStatusFor(int signalNumber);

signals:
    // name: "Ctrl+C (SIGINT)", "SIGTERM", "SIGHUP"; number: the signal number (2, 15, 1).
    void stopRequested(const QString& name, int number);

private:
    struct Impl;
    Impl* impl_;
};

// Whether standard error is an interactive terminal (progress lines are drawn only there).
bool stderrIsTerminal();
