#include "gui/LogSetup.h"

#include <cstdio>

#include <QDir>

#include "common/Logger.h"
#include "util/Defaults.h"

namespace LogSetup {

QString logPath() {
    return QDir::toNativeSeparators(QDir::tempPath() + QLatin1Char('/') + Defaults::SOFTWARE_NAME +
                                    QStringLiteral(".log"));
}

bool configureLogging() {
    const QString path = logPath();
    QString reason;
    if (Logger::configure(path, Logger::Level::Info, &reason))
        return true;
    const QString warning =
        QStringLiteral("Warning: cannot create the log file %1 (%2); %3 runs without a log file.\n")
            .arg(path, reason, Defaults::SOFTWARE_NAME);
    std::fputs(warning.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return false;
}

} // namespace LogSetup
