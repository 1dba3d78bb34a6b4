/*
 * Reads a message log's document back as plain lines with their colour. The list is a snapshot, so
 * an index from lineIndex holds for the list it was given, not for a log that has since grown.
 */
#include "MessageLog.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>

#include "util/ZelvanWidgets.h"

QList<LogLine> logLines(const MessageText* log) {
    QList<LogLine> lines;
    const QColor red(QStringLiteral("#AC1B2C"));
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        if (text.isEmpty())
            continue;
        // Cuts at the first ": " only: "12:30:05: Saved: a" gives "Saved: a". Text without one
        // stays whole.
        const int colon = text.indexOf(QStringLiteral(": "));
        if (colon >= 0)
            text = text.mid(colon + 2);
        bool isRed = false;
        // One red fragment is enough to make the whole line red.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().foreground().color() == red)
                isRed = true;
        lines << LogLine{text, isRed};
    }
    return lines;
}

QStringList logTexts(const MessageText* log) {
    QStringList texts;
    for (const LogLine& line : logLines(log))
        texts << line.text;
    return texts;
}

int lineIndex(const QList<LogLine>& lines, const QString& text) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].text == text)
            return i;
    return -1;
}
