#include "DiscoveryResponder.h"

#include <QNetworkDatagram>

namespace {
bool isLoopback(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok && (v4 >> 24) == 127;
}
} // namespace

DiscoveryResponder::DiscoveryResponder(CommandLog& log, QObject* parent) : QObject(parent), log_(log) {
    connect(&listener_, &QUdpSocket::readyRead, this, &DiscoveryResponder::onReadyRead);
}

bool DiscoveryResponder::start(const QHostAddress& ownAddress, quint16 port, QString* error) {
    // A loopback broadcast reaches every socket bound to the wildcard address with address reuse;
    // a socket bound to 127.0.0.x would see only datagrams sent to that very address.
    if (!listener_.bind(QHostAddress::AnyIPv4, port,
                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("discovery port %1: %2").arg(port).arg(listener_.errorString());
        return false;
    }
    // The answer leaves from the simulator's own address so that the search sees it.
    if (!sender_.bind(ownAddress, 0)) {
        if (error)
            *error = QStringLiteral("discovery answer socket on %1: %2")
                         .arg(ownAddress.toString(), sender_.errorString());
        return false;
    }
    return true;
}

void DiscoveryResponder::onReadyRead() {
    while (listener_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = listener_.receiveDatagram(64);
        if (datagram.data() != QByteArray(kProbe))
            continue;
        const QHostAddress peer = datagram.senderAddress();
        const QString from = QStringLiteral("%1:%2").arg(peer.toString()).arg(datagram.senderPort());
        if (!isLoopback(peer) || datagram.senderPort() <= 0) {
            log_.write(0, QStringLiteral("note"),
                       QStringLiteral("discovery probe from %1 not answered").arg(from));
            continue;
        }
        log_.write(0, QStringLiteral("discovery"), from);
        sender_.writeDatagram(QByteArray(kAnswer), QHostAddress(peer.toIPv4Address()),
                              static_cast<quint16>(datagram.senderPort()));
    }
}
