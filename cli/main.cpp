// quarvel-cli: unattended and scripted runs on the measurement engine of the application.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QStringList>

#include "AnalyseCommand.h"
#include "CliOptions.h"
#include "Console.h"
#include "DiscoverCommand.h"
#include "IvlCommand.h"
#include "LifetimeCommand.h"
#include "SwitchOffCommand.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "common/Records.h"
#include "common/SettingsDict.h"
#include "util/StopSignals.h"

int main(int argc, char** argv) {
    // The output may go to a pipe whose reader goes away (`| tee` in a dropped remote session):
    // writes then fail quietly, and the run goes on to its end and its switch-off.
    ignoreBrokenPipes();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CliOptions options = CliOptions::parse(arguments);

    // --plot (and the status server's plot) draw with the application's plot widgets, which need a
    // GUI application; the runner never shows a window, so it draws offscreen unless the
    // environment says otherwise. Without either no window system is touched at all.
    std::unique_ptr<QCoreApplication> app;
    if (options.plot || options.status_port) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    qRegisterMetaType<ErrorReport>();
    qRegisterMetaType<PixelRecord>();
    qRegisterMetaType<CycleRecord>();
    qRegisterMetaType<ResultsByPixel>();
    qRegisterMetaType<SettingsDict>();

    if (options.command == CliOptions::Command::Help) {
        std::fputs(qPrintable(CliOptions::usage()), stdout);
        return 0;
    }
    if (options.command == CliOptions::Command::Version) {
        std::fputs(qPrintable(CliOptions::versionLine() + QLatin1Char('\n')), stdout);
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
            return DiscoverCommand::run(console, options.json);
        case CliOptions::Command::Ivl:
            return IvlCommand(options, console).exec();
        case CliOptions::Command::Lifetime:
            return LifetimeCommand(options, console).exec();
        case CliOptions::Command::Analyse:
            return AnalyseCommand::run(options, console);
        case CliOptions::Command::SwitchOff:
            return SwitchOffCommand::run(console, options.address);
        default:
            return RunCommand::Refused;
        }
    } catch (const std::exception& e) {
        console.failure(QStringLiteral("Unexpected failure: %1").arg(QString::fromUtf8(e.what())));
        return RunCommand::Failed;
    }
}
