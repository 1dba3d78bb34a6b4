#include "gui/ProgramEnd.h"

#include <QEventLoop>
#include <QSessionManager>

#include "gui/MainWindow.h"
#include "gui/QuarvelApplication.h"

ProgramEnd::ProgramEnd(QuarvelApplication& application, MainWindow& window)
    : QObject(&window), window_(window) {
    connect(&stop_signals_, &StopSignals::stopRequested, this, [this](const QString& name, int number) {
        window_.endProgram(QStringLiteral("%1 received").arg(name), StopSignals::exitStatusFor(number));
    });
    connect(&window, &MainWindow::programEnded, &stop_signals_, &StopSignals::stopCompleted);
    connect(&application, &QuarvelApplication::quitRequested, this,
            [this] { window_.endProgram(QStringLiteral("The session ends the program"), 0); });
    // The session goes on once its commit request has been answered, so the end is waited for
    // here: the instrument is switched off and the rows are written before the session ends.
    connect(&application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        window_.endProgram(QStringLiteral("The desktop session is ending"), 0);
        waitForEnd();
    });
    // Whoever ended the event loop, a measurement still going is stopped and switched off here
    // rather than waited out as the window goes.
    connect(&application, &QCoreApplication::aboutToQuit, this, [this] {
        if (!window_.ending() && window_.measurementRunning())
            window_.endProgram(QStringLiteral("The event loop ended while a measurement runs"), 0);
        if (window_.ending())
            waitForEnd();
    });
}

void ProgramEnd::waitForEnd() {
    if (window_.ended())
        return;
    QEventLoop loop;
    connect(&window_, &MainWindow::programEnded, &loop, &QEventLoop::quit);
    loop.exec();
}
