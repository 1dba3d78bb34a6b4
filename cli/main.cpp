// quarvel-cli: unattended and scripted runs on the measurement engine of the application.
#include <cstdio>

#include <QApplication>
#include <QDir>

#include "CliOptions.h"
#include "Console.h"
#include "DiscoverCommand.h"
#include "IvlCommand.h"
#include "LifetimeCommand.h"
#include "StopSignals.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "common/Records.h"
#include "common/SettingsDict.h"

int main(int argc, char** argv) {
    // --plot draws with the application's plot widgets, which need a GUI application; the runner
    // never shows a window, so it draws offscreen unless the environment says otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    qRegisterMetaType<ErrorReport>();
    qRegisterMetaType<PixelRecord>();
    qRegisterMetaType<CycleRecord>();
    qRegisterMetaType<ResultsByPixel>();
    qRegisterMetaType<SettingsDict>();

    const CliOptions options = CliOptions::parse(QCoreApplication::arguments());
    if (options.command == CliOptions::Command::Help) {
        std::fputs(qPrintable(CliOptions::usage()), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fputs(qPrintable(options.error + QStringLiteral("\n\n") + CliOptions::usage()), stderr);
        return RunCommand::Refused;
    }

    // One log per run in the temporary folder, like the application's, under a name of its own;
    // the process id keeps simultaneous runs (several test systems on one computer) apart.
    Logger::configure(
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("Zelvan Quarvel CLI %1.log").arg(QCoreApplication::applicationPid())));

    Console console(stderrIsTerminal());
    try {
        switch (options.command) {
        case CliOptions::Command::Discover:
            return DiscoverCommand::run(console);
        case CliOptions::Command::Ivl:
            return IvlCommand(options, console).exec();
        case CliOptions::Command::Lifetime:
            return LifetimeCommand(options, console).exec();
        default:
            return RunCommand::Refused;
        }
    } catch (const std::exception& e) {
        console.failure(QStringLiteral("Unexpected failure: %1").arg(QString::fromUtf8(e.what())));
        return RunCommand::Failed;
    }
}
