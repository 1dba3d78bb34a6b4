#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include "CommandLog.h"

// Answers the application's network search: a "quel" datagram to the discovery port gets a short
// datagram back from the simulator's own address, which is what the search records. Several
// simulators share the port, so each sees the loopback broadcast; answers go only to loopback peers.
class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    static constexpr char kProbe[] = "quel";
    static constexpr char kAnswer[] = "Q350";

    DiscoveryResponder(CommandLog& log, QObject* parent = nullptr);
    bool start(const QHostAddress& ownAddress, quint16 port, QString* error = nullptr);

private:
    void onReadyRead();

    CommandLog& log_;
    QUdpSocket listener_;
    QUdpSocket sender_;
};
