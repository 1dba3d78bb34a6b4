#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Commands arrive without a terminator: the application writes each one in a single write and then
// waits for the reply (or pauses), so a command is the bytes that arrive together. The framer takes
// the bytes as a command once the line has been quiet for a moment; a text that is not yet a whole
// command of the command set gets a longer grace period, in case a write arrived in pieces.
class CommandFramer : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 2;
    static constexpr int kIncompleteMs = 40;

    explicit CommandFramer(QObject* parent = nullptr);

    void feed(const QByteArray& bytes);
    // Cuts a text into whole commands where each begins; empty when that does not give whole commands.
    static QStringList split(const QString& text);
    void clear();
    // Takes whatever has arrived as the last command at once (the peer has gone).
    void flush();

signals:
    void command(const QString& text);

private:
    void onQuiet();

    QByteArray buffer_;
    QTimer quiet_;
    QElapsedTimer since_first_;
};
