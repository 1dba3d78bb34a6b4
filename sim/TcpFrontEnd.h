#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "CommandProcessor.h"

class CommandFramer;

// The SMU's network port: accepts connections (the application opens one per command group) and
// answers each command with one write of the whole reply.
class TcpFrontEnd : public QObject {
    Q_OBJECT
public:
    TcpFrontEnd(CommandProcessor& processor, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 port() const { return server_.serverPort(); }

private:
    void onNewConnection();
    void execute(QTcpSocket* socket, int id, const Action& action);
    void stream(QPointer<QTcpSocket> socket, QByteArray bytes);
    // The Away fault: every connection dropped and new ones refused for ms, then served again.
    void goAway(int ms);

    CommandProcessor& processor_;
    QTcpServer server_;
    QHostAddress address_;
    quint16 port_ = 0;
    int next_id_ = 1;
};
