#include "ZelvanDeviceFinder/DiscoveryTransport.h"

namespace {

DiscoveryTransport::Factory& installed() {
    static DiscoveryTransport::Factory factory = [] { return std::make_unique<UdpDiscoveryTransport>(); };
    return factory;
}

} // namespace

DiscoveryTransport::~DiscoveryTransport() = default;

std::unique_ptr<DiscoveryTransport> DiscoveryTransport::create() {
    return installed()();
}

DiscoveryTransport::ScopedFactory::ScopedFactory(Factory factory) : previous_(installed()) {
    installed() = std::move(factory);
}

DiscoveryTransport::ScopedFactory::~ScopedFactory() {
    installed() = previous_;
}

bool UdpDiscoveryTransport::open(quint16 port) {
    // Qt allows broadcasting on every UDP socket it makes. The port is taken for this socket alone:
    // one shared with a listener (another program's, or a search responder's) would hand the
    // search datagrams that are no answers to it, so a drawn port in use is drawn again.
    return socket_.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

bool UdpDiscoveryTransport::send(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    return socket_.writeDatagram(datagram, to, port) == datagram.size();
}

std::optional<QHostAddress> UdpDiscoveryTransport::receive(int ms, qint64 maxSize) {
    if (!socket_.hasPendingDatagrams() && !socket_.waitForReadyRead(ms))
        return std::nullopt;
    if (!socket_.hasPendingDatagrams())
        return std::nullopt;
    QByteArray data(static_cast<int>(maxSize), '\0');
    QHostAddress sender;
    if (socket_.readDatagram(data.data(), maxSize, &sender) < 0)
        return std::nullopt;
    return sender;
}
