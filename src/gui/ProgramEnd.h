#pragma once

#include <QObject>

#include "util/StopSignals.h"

class MainWindow;
class QuarvelApplication;

// Hands what ends the program from outside to the main window's unattended end (endProgram), which
// stops a running measurement, lets it switch off and writes its rows before the program goes:
// SIGTERM, SIGHUP and SIGINT (on Windows the console's close and the session's end), the desktop
// session's end (its commit request, then its quit) and the event loop ending while a measurement
// still runs. Lives as long as the window.
class ProgramEnd : public QObject {
    Q_OBJECT
public:
    ProgramEnd(QuarvelApplication& application, MainWindow& window);

private:
    // Runs the event loop until the window's end is done (it quits the application then).
    void waitForEnd();

    MainWindow& window_;
    StopSignals stop_signals_;
};
