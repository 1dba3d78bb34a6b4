#include "gui/ProgramMain.h"

#include <memory>

#include <QGuiApplication>

#include "common/Logger.h"
#include "gui/ErrorHook.h"
#include "gui/LogSetup.h"
#include "gui/MainWindow.h"
#include "gui/ProgramEnd.h"
#include "gui/QuarvelApplication.h"
#include "gui/Startup.h"
#include "gui/Version.h"
#include "util/StopSignals.h"
#include "util/ZelvanRC.h"

int programMain(int argc, char** argv, const std::function<void(QWidget* window)>& afterStartUp,
                AfterStartUp then) {
    // Standard error may be a pipe whose reader goes away (the terminal that started the program
    // closed): writes then fail quietly instead of ending the program in the middle of a run.
    ignoreBrokenPipes();
    ZelvanRC::registerResources();
    LogSetup::configureLogging();
    ErrorHook::install();
    Logger(QStringLiteral("gui.main"))
        .info(QStringLiteral("Zelvan Quarvel %1 starting").arg(Version::program().normalized()));

    // Qt scales the whole interface on high-DPI screens only when told before the application
    // object exists; pixmaps then carry their pixel ratio, so the SVG-drawn pictures stay sharp.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Every window draws with the raster engine. Unless told otherwise, Qt's X11 platform loads
    // the OpenGL driver stack as it creates the first window, a tenth of a second of start-up for
    // nothing; a user's own setting is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");

    std::unique_ptr<QuarvelApplication> application;
    try {
        application = std::make_unique<QuarvelApplication>(argc, argv);
    } catch (...) {
        ErrorHook::reportException(std::current_exception());
        return 1;
    }
    QWidget* shown = nullptr;
    const int status = Startup::run(
        *application,
        [&shown, &application] {
            auto window = std::make_unique<MainWindow>();
            new ProgramEnd(*application, *window);
            shown = window.get();
            return window;
        },
        !afterStartUp || then == AfterStartUp::RunEventLoop,
        [&] {
            if (afterStartUp)
                afterStartUp(shown);
        });
    return status;
}
