// Shows the splash screen with its progress bar after the loading steps (13 of 14) and keeps it
// up until the process is ended; scripts/screenshots.sh photographs it.
#include <QApplication>

#include "WindowTestSetup.h"
#include "gui/SplashProgress.h"
#include "gui/Startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WindowTestSetup::identify();
    Startup::Splash splash = Startup::splashScreen(app);
    splash.screen->setWindowTitle(QStringLiteral("Quarvel splash preview"));
    Startup::loadingSteps(app, *splash.progress);
    return app.exec();
}
