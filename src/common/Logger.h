#pragma once

#include <QString>

// A named logger. All loggers share one process-wide configuration (Logger::configure); records
// below the threshold, or written before configuration, are dropped.
class Logger {
public:
    enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

    explicit Logger(QString name);

    void debug(const QString& message) const { log(Level::Debug, message); }
    void info(const QString& message) const { log(Level::Info, message); }
    void warning(const QString& message) const { log(Level::Warning, message); }
    void error(const QString& message) const { log(Level::Error, message); }
    void log(Level level, const QString& message) const;

    const QString& name() const { return name_; }

    // Opens (and empties) the log file at path: whatever was there is removed and the file is
    // created anew, never through a link. Returns false with a reason when the file cannot be
    // created; logging then stays off and the program goes on without it.
    static bool configure(const QString& path, Level threshold = Level::Info, QString* reason = nullptr);
    // Closes the log file; later records are dropped.
    static void shutdown();
    static QString path();
    static bool active();

    // "2024-05-01 10:22:33,456 - name - INFO - message" (no line end).
    static QString formatRecord(const QString& timestamp, const QString& name, Level level,
                                const QString& message);
    static QString levelName(Level level);

private:
    QString name_;
};
