#include "gui/LogSetup.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/Logger.h"
#include "common/UserAccount.h"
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

QString inTemporaryFolder(const QString& fileName) {
    return QDir::toNativeSeparators(temporaryFolder() + QLatin1Char('/') + fileName);
}

// The login name, reduced to characters every file system takes.
QString userName() {
    QString user = UserAccount::name();
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return user.isEmpty() ? QStringLiteral("user") : user;
}

// Keeps the last start's log as its previous generation. A log that cannot be renamed (one that
// belongs to someone else) stays where it is; creating the new one then fails too and the next file
// is tried. A link under the log's name is no log of ours and is not kept. The rename never falls
// back to copying, which would read through such a link.
void keepPrevious(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return;
    const QString previous = previousLogPath(path);
    QFile::remove(previous);
    QDir().rename(path, previous);
}

bool open(const QString& path, QString* reason) {
    keepPrevious(path);
    return Logger::configure(path, Logger::Level::Info, reason);
}

} // namespace

QString logPath() {
    return inTemporaryFolder(Defaults::SOFTWARE_NAME + QStringLiteral(".log"));
}

QString userLogPath() {
    return inTemporaryFolder(Defaults::SOFTWARE_NAME + QLatin1Char(' ') + userName() +
                             QStringLiteral(".log"));
}

QString previousLogPath(const QString& path) {
    QString previous = path;
    if (previous.endsWith(QStringLiteral(".log")))
        previous.chop(4);
    return previous + QStringLiteral(".previous.log");
}

bool configureLogging() {
    const QString path = logPath();
    QString reason;
    if (open(path, &reason))
        return true;
    const QString fallback = userLogPath();
    QString fallbackReason;
    if (open(fallback, &fallbackReason))
        return true;
    const QString warning = QStringLiteral("Warning: cannot create the log file %1 (%2) nor %3 (%4); %5 runs "
                                           "without a log file.\n")
                                .arg(path, reason, fallback, fallbackReason, Defaults::SOFTWARE_NAME);
    std::fputs(warning.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return false;
}

QString activeLogPath() {
    return Logger::active() ? QDir::toNativeSeparators(Logger::path()) : QString();
}

} // namespace LogSetup
