#pragma once

#include <QObject>
#include <QString>

#include "CommandProcessor.h"

class CommandFramer;
class QSocketNotifier;
class QTimer;

// The SMU's USB serial port, served on a pseudo-terminal: the application (or a test) opens the
// device path that path() reports, as it would open /dev/ttyACM0. Commands and replies are those of
// the network port; the raw 10-byte "product id" probe gets "Q-350". Available on POSIX systems.
class SerialLine : public QObject {
    Q_OBJECT
public:
    SerialLine(CommandProcessor& processor, QObject* parent = nullptr);
    ~SerialLine() override;

    bool open(QString* error = nullptr);
    QString path() const { return path_; }

private:
    void onReadable();
    void execute(const Action& action);
    void writeAll(const QByteArray& bytes);

    CommandProcessor& processor_;
    CommandFramer* framer_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* stream_timer_ = nullptr;
    QByteArray stream_bytes_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};
