/*
 * Keeps one redrawable progress line on standard error below the time-stamped messages. Each
 * message or failure blanks that line, prints, flushes and draws it again, so the two streams do
 * not mix on a terminal. The line's text and the width last drawn are the shared state; a width of
 * 0 means nothing is on screen.
 */
#include "Console.h"

#include <cstdio>

#include <QDateTime>

Console::Console(bool showProgress) : showProgress_(showProgress) {}

QString Console::stamped(const QString& text) {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral("  ") + text;
}

void Console::message(const QString& text) {
    clearProgress();
    std::fputs(qPrintable(stamped(text) + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
    drawProgress();
}

void Console::failure(const QString& text) {
    clearProgress();
    std::fputs(qPrintable(stamped(text) + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
    drawProgress();
}

void Console::progress(const QString& line) {
    if (!showProgress_)
        return;
    progressLine_ = line;
    drawProgress();
}

void Console::endProgress() {
    clearProgress();
    progressLine_.clear();
}

// Overwritten with blanks rather than an escape sequence, which not every console understands.
void Console::clearProgress() {
    if (!showProgress_ || drawnWidth_ == 0)
        return;
    std::fputs(qPrintable(QLatin1Char('\r') + QString(drawnWidth_, QLatin1Char(' ')) + QLatin1Char('\r')),
               stderr);
    std::fflush(stderr);
    drawnWidth_ = 0;
}

void Console::drawProgress() {
    if (!showProgress_ || progressLine_.isEmpty())
        return;
    QString line = progressLine_;
    // A shorter line must blank the tail of the longer one before it: after 20 characters, a line
    // of 12 gets 8 blanks, and the recorded width stays 20.
    const int padding = drawnWidth_ - line.size();
    if (padding > 0)
        line += QString(padding, QLatin1Char(' '));
    std::fputs(qPrintable(QLatin1Char('\r') + line), stderr);
    std::fflush(stderr);
    drawnWidth_ = line.size();
}
