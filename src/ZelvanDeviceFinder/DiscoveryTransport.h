#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>

// The datagram socket of the network search. The search makes it through the installed factory,
// so a test can put in a socket that fails as on a computer without any network.
class DiscoveryTransport {
public:
    virtual ~DiscoveryTransport();
    // Binds to all local IPv4 interfaces on port, with broadcasting allowed.
    virtual bool open(quint16 port) = 0;
    virtual bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port) = 0;
    // Waits at most ms for one datagram (at most maxSize bytes are taken); its sender, or nothing
    // when the wait ran out or the socket failed.
    virtual std::optional<QHostAddress> receive(int ms, qint64 maxSize) = 0;

    using Factory = std::function<std::unique_ptr<DiscoveryTransport>()>;
    static std::unique_ptr<DiscoveryTransport> create();
    // Installs a factory for the life of the returned guard.
    class ScopedFactory {
    public:
        explicit ScopedFactory(Factory factory);
        ~ScopedFactory();
        ScopedFactory(const ScopedFactory&) = delete;
        ScopedFactory& operator=(const ScopedFactory&) = delete;

    private:
        Factory previous_;
    };
};

class UdpDiscoveryTransport : public DiscoveryTransport {
public:
    bool open(quint16 port) override;
    bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port) override;
    std::optional<QHostAddress> receive(int ms, qint64 maxSize) override;

private:
    QUdpSocket socket_;
};
