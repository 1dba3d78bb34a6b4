/*
 * Talks to an instrument over one blocking TCP connection, made in the constructor. The protocol
 * read here has no end marker: read() takes chunks until a receive stays silent or the peer
 * closes, and feeds them to Utf8Chunks, which joins characters split between chunks. Socket errors
 * without a message of their own go through failFromSocket(), which picks the exception type from
 * the socket's current error and so must be called before anything changes it.
 */
#include "quellith/SocketConnection.h"

#include <QElapsedTimer>

#include "common/Errors.h"
#include "quellith/Utf8Chunks.h"

namespace quellith {
namespace {

// Decides between the two exception types in failFromSocket(): a refused or closed connection
// becomes ConnectionError, other socket errors become IOError.
bool isConnectionFailure(QAbstractSocket::SocketError error) {
    return error == QAbstractSocket::ConnectionRefusedError ||
           error == QAbstractSocket::RemoteHostClosedError;
}

} // namespace

SocketConnection::SocketConnection(const QString& host, quint16 port) : host_(host), port_(port) {
    socket_.connectToHost(host, port);
    if (!socket_.waitForConnected(static_cast<int>(Limits::kConnectLimit.count()))) {
        if (socket_.error() == QAbstractSocket::SocketTimeoutError) {
            // Drops the attempt that is still under way before the exception leaves the
            // constructor.
            socket_.abort();
            throw ConnectionError(
                QStringLiteral("Could not connect to the instrument at %1:%2 within %3 s. Check "
                               "the address and that the instrument is on the network.")
                    .arg(host_)
                    .arg(port_)
                    .arg(static_cast<double>(Limits::kConnectLimit.count()) / 1000.0));
        }
        failFromSocket(QStringLiteral("connect to"));
    }
    // Commands are small and answered at once; do not let Nagle hold them back.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

SocketConnection::~SocketConnection() {
    close();
}

void SocketConnection::failFromSocket(const QString& doing) {
    const QString message = QStringLiteral("Could not %1 the instrument at %2:%3 (%4). Check the address and "
                                           "that the instrument is on the network.")
                                .arg(doing, host_)
                                .arg(port_)
                                .arg(socket_.errorString());
    if (isConnectionFailure(socket_.error()))
        throw ConnectionError(message);
    throw IOError(message);
}

// abort() closes at once and discards unsent data, so neither close() nor the destructor waits for
// the peer. Repeated calls are harmless, as an unconnected socket takes the other branch.
void SocketConnection::close() {
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.abort();
    else
        socket_.close();
}

void SocketConnection::write(const QString& command) {
    if (socket_.state() != QAbstractSocket::ConnectedState)
        throw ConnectionError(
            QStringLiteral("The connection to the instrument at %1:%2 is closed.").arg(host_).arg(port_));
    const QByteArray data = command.toUtf8();
    if (socket_.write(data) != data.size())
        failFromSocket(QStringLiteral("send to"));
    while (socket_.bytesToWrite() > 0) {
        // Each wait gets the full first_byte_limit, so the limit applies to a stall between two
        // pieces of progress and not to the whole command.
        if (!socket_.waitForBytesWritten(static_cast<int>(first_byte_limit.count())))
            failFromSocket(QStringLiteral("send to"));
    }
}

QString SocketConnection::read(bool wait) {
    const int receiveMs = static_cast<int>(Limits::kSocketReceiveTimeout.count());
    Utf8Chunks reply;
    bool closedByPeer = false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Waits only when nothing is buffered; bytes already received are taken straight away.
        if (socket_.bytesAvailable() == 0) {
            if (closedByPeer)
                break;
            if (!socket_.waitForReadyRead(receiveMs)) {
                const QAbstractSocket::SocketError error = socket_.error();
                // A time-out on a socket that is still connected is mere silence. It ends the read
                // if the caller does not wait or if part of the reply is in.
                if (error == QAbstractSocket::SocketTimeoutError &&
                    socket_.state() == QAbstractSocket::ConnectedState) {
                    if (!wait || reply.byteCount() > 0)
                        break;
                    // Looked at only after a silent receive, so the exception can come up to about
                    // one receive time-out later than the limit.
                    if (timer.elapsed() >= first_byte_limit.count())
                        throw ConnectionError(
                            QStringLiteral(
                                "The instrument at %1:%2 did not reply within %3 s. Check that it is "
                                "switched on and connected.")
                                .arg(host_)
                                .arg(port_)
                                .arg(static_cast<double>(first_byte_limit.count()) / 1000.0));
                    continue;
                }
                // The state is tested as well as the error, so a socket that is no longer
                // connected ends up here whatever error it reports.
                if (error == QAbstractSocket::RemoteHostClosedError ||
                    socket_.state() != QAbstractSocket::ConnectedState) {
                    // Bytes that came with the close are still to be taken.
                    closedByPeer = true;
                    // The next pass finds these bytes and skips the wait; once they are used up,
                    // closedByPeer ends the loop.
                    if (socket_.bytesAvailable() > 0)
                        continue;
                    // A close after some bytes counts as the end of the reply. It is an error only
                    // for a caller who waits and has received nothing.
                    if (reply.byteCount() > 0 || !wait)
                        break;
                    throw ConnectionError(
                        QStringLiteral("The instrument at %1:%2 closed the connection without replying (%3).")
                            .arg(host_)
                            .arg(port_)
                            .arg(socket_.errorString()));
                }
                failFromSocket(QStringLiteral("receive from"));
            }
        }
        const QByteArray chunk = socket_.read(Limits::kSocketReceiveSize);
        // The size is checked before decoding, so an instrument that keeps sending cannot make the
        // reply grow without bound; the part already gathered is given up with the exception.
        if (reply.byteCount() + chunk.size() > max_reply_bytes)
            throw ConnectionError(QStringLiteral("The instrument at %1:%2 sent a reply longer than %3 bytes.")
                                      .arg(host_)
                                      .arg(port_)
                                      .arg(max_reply_bytes));
        if (!reply.append(chunk))
            throw ConversionError(
                QStringLiteral("The instrument at %1:%2 sent a reply that is not valid UTF-8 text.")
                    .arg(host_)
                    .arg(port_));
    }
    // Inside the loop an unfinished character may still be completed by the next chunk; here no
    // more bytes follow.
    if (reply.hasPending())
        throw ConversionError(
            QStringLiteral("The instrument at %1:%2 sent a reply that ends inside a UTF-8 character.")
                .arg(host_)
                .arg(port_));
    return reply.text();
}

} // namespace quellith
