// Shows the splash screen with its progress bar after the loading steps (13 of 14) and keeps it
// up until the process is ended; scripts/screenshots.sh photographs it.
#include <QApplication>

#include "gui/SplashProgress.h"
#include "gui/Startup.h"
#include "util/Defaults.h"
#include "util/ZelvanRC.h"

int main(int argc, char** argv) {
    ZelvanRC::registerResources();
    QApplication app(argc, argv);
    app.setOrganizationName(Defaults::ORGANISATION_NAME);
    app.setApplicationName(Defaults::APPLICATION_NAME);
    Startup::Splash splash = Startup::splashScreen(app);
    splash.screen->setWindowTitle(QStringLiteral("Quarvel splash preview"));
    Startup::loadingSteps(app, *splash.progress);
    return app.exec();
}
