#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

// The records of a log file: each starts with "yyyy-MM-dd HH:mm:ss,zzz - name - LEVEL - " and
// runs until the next record begins.
struct LogRecord {
    QString name;
    QString level;
    QString message; // lines after the first joined with "\n"
};

inline const QRegularExpression& logRecordStart() {
    static const QRegularExpression start(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - ([^ ]+) - (DEBUG|INFO|WARNING|ERROR|CRITICAL) - (.*)$)"));
    return start;
}

inline QList<LogRecord> readLogRecords(const QString& path, QStringList* strayLines = nullptr) {
    QList<LogRecord> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the file's final line end
        const auto m = logRecordStart().match(line);
        if (m.hasMatch())
            records << LogRecord{m.captured(1), m.captured(2), m.captured(3)};
        else if (!records.isEmpty())
            records.last().message += QLatin1Char('\n') + line;
        else if (strayLines)
            *strayLines << line;
    }
    return records;
}
