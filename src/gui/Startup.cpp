/*
 * Takes the program from a bare application object through the splash screen and the main window
 * to the event loop. run holds the Started that startUp fills, so the splash and the window
 * outlast an exception until it has been reported, and otherwise live until the event loop
 * returns. The window is declared after the splash and so is destroyed first.
 */
#include "gui/Startup.h"

#include <QApplication>
#include <QGridLayout>
#include <QPixmap>

#include "gui/ErrorHook.h"
#include "gui/SplashProgress.h"
#include "gui/Version.h"
#include "util/ZelvanRC.h"

namespace Startup {

Splash splashScreen(QApplication& application) {
    Splash splash;
    splash.screen = std::make_unique<QSplashScreen>(
        ZelvanRC::picture(QStringLiteral(":/zelvan-logo-tagline"), application.devicePixelRatio()));
    // Set before the splash is shown, so the bar is styled from its first drawing.
    application.setStyleSheet(ZelvanRC::styleSheet());

    splash.progress = new SplashProgress(splash.screen.get());
    splash.progress->setMaximum(SPLASH_MAXIMUM);
    splash.progress->setValue(0);
    splash.progress->setAlignment(Qt::AlignCenter);
    auto* layout = new QGridLayout(splash.screen.get());
    layout->addWidget(splash.progress, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);

    splash.screen->show();
    // The event loop is not running yet, so pending events are handled by hand to let the splash
    // appear.
    application.processEvents();
    return splash;
}

void loadingSteps(QApplication& application, SplashProgress& progress) {
    // The order in which the program's layers come up. Everything is linked in already, so most
    // steps only move the bar; version parsing is done here once so later users find it ready.
    static const char* const steps[LOADING_STEPS] = {"numeric arrays",
                                                     "version parsing",
                                                     "Qt core",
                                                     "Qt GUI",
                                                     "Qt widgets",
                                                     "plotting",
                                                     "serial ports",
                                                     "instrument commands",
                                                     "instrument discovery",
                                                     "measurement models",
                                                     "views",
                                                     "presenters",
                                                     "utilities"};
    for (const char* step : steps) {
        if (qstrcmp(step, "version parsing") == 0)
            (void)Version::program();
        // From 0, the 13 steps bring the bar to 13 of 14; startUp adds the last one when the
        // window exists.
        progress.setValue(progress.value() + 1);
        application.processEvents();
    }
}

void startUp(QApplication& application, const WindowFactory& makeWindow, Started& started) {
    started.splash = splashScreen(application);
    loadingSteps(application, *started.splash.progress);
    started.window = makeWindow();
    started.splash.progress->setValue(started.splash.progress->value() + 1);
    // QSplashScreen waits here for the window to be displayed and then closes itself, so the full
    // bar is set first.
    started.splash.screen->finish(started.window.get());
}

int run(QApplication& application, const WindowFactory& makeWindow, bool runEventLoop,
        const std::function<void()>& afterStartUp) {
    Started started;
    try {
        startUp(application, makeWindow, started);
    } catch (...) {
        ErrorHook::reportException(std::current_exception());
        return 1;
    }
    if (afterStartUp)
        afterStartUp();
    return runEventLoop ? application.exec() : 0;
}

} // namespace Startup
