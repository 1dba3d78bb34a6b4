/*
 * Gathers incoming bytes and emits them as command texts once the line falls quiet. feed()
 * restarts a short timer with each non-empty write; when it runs out, onQuiet() emits a complete
 * text, cuts run-together commands apart through split(), or waits on while the text is
 * incomplete. Instrument::isComplete() decides what is complete, so the framer follows the
 * instrument's own parser.
 */
#include "CommandFramer.h"

#include <algorithm>

#include "Instrument.h"

CommandFramer::CommandFramer(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setTimerType(Qt::PreciseTimer);
    connect(&quiet_, &QTimer::timeout, this, &CommandFramer::onQuiet);
}

void CommandFramer::feed(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    // The grace period runs from the first byte; later bytes restart only the quiet timer.
    if (buffer_.isEmpty())
        since_first_.start();
    buffer_ += bytes;
    quiet_.start(kQuietMs);
}

void CommandFramer::clear() {
    buffer_.clear();
    quiet_.stop();
}

void CommandFramer::flush() {
    quiet_.stop();
    if (buffer_.isEmpty())
        return;
    const QString text = QString::fromUtf8(buffer_);
    buffer_.clear();
    const QStringList pieces = Instrument::isComplete(text) ? QStringList{} : split(text);
    for (const QString& piece : pieces.isEmpty() ? QStringList{text} : pieces)
        emit command(piece);
}

void CommandFramer::onQuiet() {
    if (buffer_.isEmpty())
        return;
    const QString text = QString::fromUtf8(buffer_);
    if (!Instrument::isComplete(text)) {
        // A client that did not pause after a command may have run two together.
        const QStringList pieces = split(text);
        if (pieces.size() > 1) {
            buffer_.clear();
            for (const QString& piece : pieces)
                emit command(piece);
            return;
        }
        if (since_first_.elapsed() < kIncompleteMs) {
            quiet_.start(kQuietMs);
            return;
        }
    }
    // Emptied before the signal goes out, so bytes fed from a slot start a new command.
    buffer_.clear();
    emit command(text);
}

QStringList CommandFramer::split(const QString& text) {
    static const QStringList starts{QStringLiteral("smu1 "), QStringLiteral("smartio "),
                                    QStringLiteral("serial"), QStringLiteral("product id")};
    QList<int> cuts;
    for (const QString& start : starts) {
        // Searching from 1 leaves out a command at the very start: "smu1 get osrsmu1 get range" is
        // cut only at 12.
        for (int at = text.indexOf(start, 1); at > 0; at = text.indexOf(start, at + 1))
            cuts << at;
    }
    std::sort(cuts.begin(), cuts.end());
    QStringList pieces;
    int from = 0;
    for (int cut : cuts) {
        pieces << text.mid(from, cut - from);
        from = cut;
    }
    pieces << text.mid(from);
    for (const QString& piece : pieces)
        if (!Instrument::isComplete(piece))
            return {};
    return pieces;
}
