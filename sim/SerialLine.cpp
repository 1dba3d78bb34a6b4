#include "SerialLine.h"

#include <QSocketNotifier>
#include <QTimer>

#include "CommandFramer.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {
constexpr int kSerialConnection = 0;
}

SerialLine::SerialLine(CommandProcessor& processor, QObject* parent)
    : QObject(parent), processor_(processor) {
    framer_ = new CommandFramer(this);
    connect(framer_, &CommandFramer::command, this,
            [this](const QString& text) { execute(processor_.process(kSerialConnection, text)); });
    stream_timer_ = new QTimer(this);
    stream_timer_->setInterval(5);
    connect(stream_timer_, &QTimer::timeout, this, [this] { writeAll(stream_bytes_); });
}

SerialLine::~SerialLine() {
#ifdef Q_OS_UNIX
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
#endif
}

bool SerialLine::open(QString* error) {
#ifdef Q_OS_UNIX
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (error)
            *error = QStringLiteral("pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const char* name = ::ptsname(master_);
    if (!name) {
        if (error)
            *error = QStringLiteral("pseudo-terminal has no name");
        return false;
    }
    path_ = QString::fromLocal8Bit(name);
    // Holding the terminal side open keeps the line up between the application's opens (otherwise
    // the master reads fail once the last user closes), and raw mode stops the line discipline
    // from echoing commands back or translating bytes before a client has configured the port.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SerialLine::onReadable);
    processor_.log().write(kSerialConnection, QStringLiteral("open"), QStringLiteral("serial %1").arg(path_));
    return true;
#else
    if (error)
        *error = QStringLiteral("serial mode needs a POSIX system");
    return false;
#endif
}

void SerialLine::onReadable() {
#ifdef Q_OS_UNIX
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            // Anything that arrives ends a reply stream, as a new command would on the hardware.
            stream_timer_->stop();
            framer_->feed(QByteArray(buffer, static_cast<int>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
#endif
}

void SerialLine::execute(const Action& action) {
    auto run = [this, action] {
        switch (action.kind) {
        case Action::Reply:
            writeAll(action.bytes);
            break;
        case Action::Stream:
            stream_bytes_ = streamBlock(action.bytes.isEmpty() ? QByteArray("0\n") : action.bytes);
            writeAll(stream_bytes_);
            stream_timer_->start();
            break;
        case Action::Close:
            // A serial line cannot be closed from the instrument's side: it falls silent instead.
            processor_.log().write(kSerialConnection, QStringLiteral("note"),
                                   QStringLiteral("serial line stays silent"));
            break;
        case Action::Nothing:
            break;
        }
    };
    if (action.delayMs > 0 && action.kind != Action::Nothing)
        QTimer::singleShot(action.delayMs, this, run);
    else
        run();
}

void SerialLine::writeAll(const QByteArray& bytes) {
#ifdef Q_OS_UNIX
    // One write, so the reply reaches the port's input buffer in one piece.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // buffer full (nobody reading): drop the rest, as a full UART FIFO would
        done += n;
    }
#else
    Q_UNUSED(bytes);
#endif
}
