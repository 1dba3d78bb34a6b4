/*
 * Carries command text from TCP clients to the shared command processor and brings its answers
 * back. A framer per socket cuts the received bytes into commands, process() turns a command into
 * an action, and execute() carries that action out at once or after its delay. Framers and stream
 * timers are children of their socket, so they end with it. goAway() closes the server for a while
 * and then reopens it with the address and port that listen() stored.
 */
#include "TcpFrontEnd.h"

#include <QTimer>

#include "CommandFramer.h"

TcpFrontEnd::TcpFrontEnd(CommandProcessor& processor, QObject* parent)
    : QObject(parent), processor_(processor) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpFrontEnd::onNewConnection);
    processor_.on_away = [this](int ms) {
        // Out of the command's own handling first: the socket it came on is dropped too.
        QTimer::singleShot(0, this, [this, ms] { goAway(ms); });
    };
}

bool TcpFrontEnd::listen(const QHostAddress& address, quint16 port, QString* error) {
    // Stored before the attempt because goAway() needs both to reopen the server after closing it.
    address_ = address;
    port_ = port;
    if (server_.listen(address, port))
        return true;
    if (error)
        *error = server_.errorString();
    return false;
}

void TcpFrontEnd::onNewConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied until it
    // yields null.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Ids start at 1; the log lines written with id 0 belong to no connection.
        const int id = next_id_++;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        processor_.log().write(
            id, QStringLiteral("open"),
            QStringLiteral("tcp %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()));
        // Owned by the socket, so the deleteLater() on disconnect frees the framer too.
        auto* framer = new CommandFramer(socket);
        connect(socket, &QTcpSocket::readyRead, framer,
                [socket, framer] { framer->feed(socket->readAll()); });
        connect(framer, &CommandFramer::command, socket, [this, socket, id](const QString& text) {
            execute(socket, id, processor_.process(id, text));
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, framer, id] {
            // A command that came just before the peer closed still counts, and is logged first.
            framer->feed(socket->readAll());
            framer->flush();
            processor_.log().write(id, QStringLiteral("close"));
            // Deferred because this runs inside a signal of the socket itself, which must outlive
            // the handler.
            socket->deleteLater();
        });
    }
}

void TcpFrontEnd::execute(QTcpSocket* socket, int id, const Action& action) {
    // A delayed action can outlive its connection; the guarded pointer turns null once the socket
    // is deleted, and the action is then dropped.
    QPointer<QTcpSocket> guarded(socket);
    auto run = [this, guarded, id, action] {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        switch (action.kind) {
        case Action::Reply:
            guarded->write(action.bytes);
            guarded->flush();
            break;
        case Action::Close:
            guarded->disconnectFromHost();
            break;
        case Action::Stream:
            stream(guarded, action.bytes.isEmpty() ? QByteArray("0\n") : action.bytes);
            break;
        case Action::Nothing:
            break;
        }
        Q_UNUSED(id);
    };
    // The timer belongs to this object and not to the socket, so closing the connection does not
    // cancel it; the check inside run does that job.
    if (action.delayMs > 0 && action.kind != Action::Nothing)
        QTimer::singleShot(action.delayMs, this, run);
    else
        run();
}

void TcpFrontEnd::goAway(int ms) {
    server_.close(); // connecting now is refused
    // abort() discards unsent data and emits disconnected at once. The handler's deferred delete
    // keeps the pointers in this list valid while the loop runs.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        socket->abort();
    QTimer::singleShot(ms, this, [this] {
        if (!server_.listen(address_, port_))
            processor_.log().write(0, QStringLiteral("note"),
                                   QStringLiteral("cannot listen again: %1").arg(server_.errorString()));
        else
            processor_.log().write(0, QStringLiteral("note"), QStringLiteral("back"));
    });
}

void TcpFrontEnd::stream(QPointer<QTcpSocket> socket, QByteArray bytes) {
    // Keeps the line busy: a new block of copies of the reply every few milliseconds, never
    // letting the reader see the silence that ends a reply, as long as the peer keeps the connection.
    bytes = streamBlock(bytes);
    auto* timer = new QTimer(socket.data());
    timer->setInterval(5);
    connect(timer, &QTimer::timeout, socket.data(), [socket, bytes] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Skips a tick while 64 KiB or more is still unsent, so a slow reader cannot make the
        // write buffer grow without end.
        if (socket->bytesToWrite() < 65536)
            socket->write(bytes);
    });
    socket->write(bytes);
    timer->start();
}
