#pragma once

#include <QString>
#include <QTcpSocket>

#include "quellith/Connection.h"

namespace quellith {

// An instrument on the network, one TCP connection per handle. Used in blocking mode on the thread
// that made it.
class SocketConnection : public Connection {
public:
    // Connects at once, waiting at most Limits::kConnectLimit. ConnectionError when refused, reset
    // or not made in that time; IOError for other network failures (an unreachable host).
    SocketConnection(const QString& host, quint16 port);
    ~SocketConnection() override;

    // Receives in chunks of up to 576 bytes, each receive waiting at most 70 ms. Waiting: silence
    // is ignored until the first byte (at most first_byte_limit, else ConnectionError), then the
    // first silent receive ends the reply. Not waiting: the first silent receive ends it.
    // Bytes that are not UTF-8 raise ConversionError.
    QString read(bool wait) override;
    void write(const QString& command) override;
    void close() override;

    const QString& host() const { return host_; }
    quint16 port() const { return port_; }

private:
    [[noreturn]] void failFromSocket(const QString& doing);

    QString host_;
    quint16 port_;
    QTcpSocket socket_;
};

} // namespace quellith
