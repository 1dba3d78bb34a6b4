#include "gui/LogSetup.h"

#include <cstdio>

#include <QDir>

#include "common/Logger.h"
#include "util/Defaults.h"

namespace LogSetup {

namespace {

QString temporaryFolder() {
    const QString folder = QDir::tempPath();
    if (!folder.isEmpty())
        return folder;
    // Qt answers with an empty path when the folder the environment names does not exist. Keep
    // the named folder: the log then cannot be created and the warning says where it was looked
    // for, instead of the log landing in the file system's root.
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
        const QString named = qEnvironmentVariable(name);
        if (!named.isEmpty())
            return QDir::cleanPath(named);
    }
    return QStringLiteral("(no temporary folder)");
}

} // namespace

QString logPath() {
    return QDir::toNativeSeparators(temporaryFolder() + QLatin1Char('/') + Defaults::SOFTWARE_NAME +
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
