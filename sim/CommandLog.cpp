/*
 * Empties the log file on opening and then adds one time-stamped UTF-8 line per event, unbuffered
 * so that each line leaves the process at once. Until open() has succeeded, write() silently does
 * nothing.
 */
#include "CommandLog.h"

#include <QDateTime>

bool CommandLog::open(const QString& path, QString* error) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered)) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    return true;
}

void CommandLog::write(int connection, const QString& kind, const QString& text) {
    if (!file_.isOpen())
        return;
    QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + ' ' +
                   QString::number(connection) + ' ' + kind;
    if (!text.isEmpty())
        line += ' ' + text;
    line += '\n';
    file_.write(line.toUtf8());
}
