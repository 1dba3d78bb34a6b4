#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class MessageText;

// One line of a tab's message log: its text (without the time) and whether it is red.
struct LogLine {
    QString text;
    bool red = false;
};
QList<LogLine> logLines(const MessageText* log);
QStringList logTexts(const MessageText* log);
// Index of the first line with the text, -1 when absent.
int lineIndex(const QList<LogLine>& lines, const QString& text);
