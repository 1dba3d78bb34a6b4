#include "CommandFramer.h"

#include "Instrument.h"

CommandFramer::CommandFramer(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setTimerType(Qt::PreciseTimer);
    connect(&quiet_, &QTimer::timeout, this, &CommandFramer::onQuiet);
}

void CommandFramer::feed(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    if (buffer_.isEmpty())
        since_first_.start();
    buffer_ += bytes;
    quiet_.start(kQuietMs);
}

void CommandFramer::clear() {
    buffer_.clear();
    quiet_.stop();
}

void CommandFramer::onQuiet() {
    if (buffer_.isEmpty())
        return;
    const QString text = QString::fromUtf8(buffer_);
    if (!Instrument::isComplete(text) && since_first_.elapsed() < kIncompleteMs) {
        quiet_.start(kQuietMs);
        return;
    }
    buffer_.clear();
    emit command(text);
}
