#include "Logger.h"

#include <memory>
#include <mutex>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "common/SafeOpen.h"

namespace {

struct LogState {
    std::mutex mutex;
    std::unique_ptr<QFile> file;
    QString path;
    Logger::Level threshold = Logger::Level::Info;
};

LogState& state() {
    static LogState instance;
    return instance;
}

} // namespace

Logger::Logger(QString name) : name_(std::move(name)) {}

QString Logger::levelName(Level level) {
    switch (level) {
    case Level::Debug:
        return QStringLiteral("DEBUG");
    case Level::Info:
        return QStringLiteral("INFO");
    case Level::Warning:
        return QStringLiteral("WARNING");
    case Level::Error:
        return QStringLiteral("ERROR");
    case Level::Critical:
        return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("LEVEL %1").arg(static_cast<int>(level));
}

QString Logger::formatRecord(const QString& timestamp, const QString& name, Level level,
                             const QString& message) {
    return timestamp + " - " + name + " - " + levelName(level) + " - " + message;
}

void Logger::log(Level level, const QString& message) const {
    LogState& s = state();
    // The time stamp is taken before the lock so that it tells when the event happened.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    const QByteArray record = (formatRecord(stamp, name_, level, message) + "\n").toUtf8();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.file || static_cast<int>(level) < static_cast<int>(s.threshold))
        return;
    // One write per record under the lock: records from different threads never interleave.
    s.file->write(record);
    s.file->flush();
}

bool Logger::configure(const QString& path, Level threshold, QString* reason) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file.reset();
    s.path = path;
    s.threshold = threshold;
    // Emptied by removing the old entry and creating the file anew, exclusively: in a shared
    // temporary folder another user may have planted a link (or a hard link) under this name, and
    // opening it with truncation would empty whatever it points to. An entry that cannot be removed
    // (someone else's) leaves the name taken and the file is not opened.
    if (QFileInfo(path).isSymLink() || QFileInfo(path).isFile())
        QFile::remove(path);
    auto file = std::make_unique<QFile>();
    if (SafeOpen::createNew(*file, path, reason) != SafeOpen::Outcome::Opened)
        return false;
    s.file = std::move(file);
    return true;
}

void Logger::shutdown() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file.reset();
}

QString Logger::path() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path;
}

bool Logger::active() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.file != nullptr;
}
