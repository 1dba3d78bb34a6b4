/*
 * Answers HTTP requests from the event loop, with no thread of its own. accept hooks up each new
 * socket, readRequest gathers bytes until one request is whole, records it and replies as the
 * current answer says, and feed keeps an endless body going. The counters and the list of requests
 * run over all connections and are not reset when the answer changes.
 */
#include "LoopbackHttpServer.h"

#include <QTcpSocket>

namespace {

// The Endless answer stops by itself after this much, should a client never stop reading.
constexpr qint64 kEndlessCap = 256LL * 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

// Port 0 lets the system choose the port. url() reads that choice back, so it is useful only after
// this has succeeded.
bool LoopbackHttpServer::listen(const QString& address) {
    return server_.listen(QHostAddress(address), 0);
}

QUrl LoopbackHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://%1:%2%3")
                    .arg(server_.serverAddress().toString())
                    .arg(server_.serverPort())
                    .arg(path));
}

QUrl LoopbackHttpServer::refusingUrl(const QString& address) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 0))
        return {};
    // Read before close(), as serverPort() is 0 once the server has stopped listening.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://%1:%2/version.txt").arg(address).arg(port));
}

void LoopbackHttpServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void LoopbackHttpServer::readRequest(QTcpSocket* socket) {
    // The whole head has come once the blank line is there, the body once Content-Length bytes
    // follow it (a GET has none).
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    // The bytes so far are kept on the socket itself, so a request may arrive in several pieces
    // and connections do not mix.
    socket->setProperty("head", head);
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool())
        return;
    qint64 length = 0;
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes: "Content-Length:
    // 12\r" gives 12. Without the header the length stays 0.
    for (const QByteArray& line : head.left(end).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // The 4 is the blank line's "\r\n\r\n". With end at 100 and a length of 12, the request is
    // whole at 116 bytes.
    if (head.size() - end - 4 < length)
        return;
    // Set before replying, so later bytes on this connection are neither counted nor answered.
    socket->setProperty("answered", true);
    ++requests_;
    received_.append(Request{head.left(end), head.mid(end + 4, int(length))});

    switch (answer_.behaviour) {
    case Behaviour::Silent:
        return;
    case Behaviour::Serve:
        socket->write("HTTP/1.1 " + QByteArray::number(answer_.status) + ' ' + reasonPhrase(answer_.status) +
                      "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(answer_.body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(answer_.body);
        body_bytes_sent_ += answer_.body.size();
        // Qt sends what is still queued before it closes the connection.
        socket->disconnectFromHost();
        return;
    case Behaviour::Endless:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
        // The first call starts the cycle; after it, each bytesWritten signal asks for more.
        feed(socket);
        return;
    }
}

void LoopbackHttpServer::feed(QTcpSocket* socket) {
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The total includes bodies sent on earlier connections, not just this one.
    if (body_bytes_sent_ >= kEndlessCap) {
        socket->disconnectFromHost();
        return;
    }
    // Keeps a little queued, so the amount sent follows what the client takes.
    if (socket->bytesToWrite() < kChunk) {
        // A chunk is added only below 64 KiB queued, so the queue stays under 128 KiB.
        socket->write(QByteArray(kChunk, '3'));
        body_bytes_sent_ += kChunk;
    }
}
