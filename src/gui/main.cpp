// Entry point of Zelvan Quarvel.
#include <memory>

#include "common/Logger.h"
#include "gui/ErrorHook.h"
#include "gui/LogSetup.h"
#include "gui/MainWindow.h"
#include "gui/QuarvelApplication.h"
#include "gui/Startup.h"
#include "gui/Version.h"
#include "util/ZelvanRC.h"

int main(int argc, char** argv) {
    ZelvanRC::registerResources();
    LogSetup::configureLogging();
    ErrorHook::install();
    Logger(QStringLiteral("gui.main")).info(QStringLiteral("Zelvan Quarvel %1 starting").arg(Version::program().normalized()));

    std::unique_ptr<QuarvelApplication> application;
    try {
        application = std::make_unique<QuarvelApplication>(argc, argv);
    } catch (...) {
        ErrorHook::reportException(std::current_exception());
        return 1;
    }
    return Startup::run(*application, [] { return std::make_unique<MainWindow>(); });
}
