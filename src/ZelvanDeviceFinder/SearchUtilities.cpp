/*
 * Finds candidate instruments in three ways: by USB ids, by asking serial ports for their product
 * id, and by a UDP probe. The serial searches take their ports from the installed lister, and the
 * network search takes its socket from the installed transport factory, so both can be replaced.
 * The results are only names and addresses; failures shorten the list and are not reported.
 */
#include "ZelvanDeviceFinder/SearchUtilities.h"

#include <random>

#include <QElapsedTimer>
#include <QSerialPort>

#include "ZelvanDeviceFinder/DiscoveryTransport.h"
#include "ZelvanDeviceFinder/PortLister.h"
#include "quellith/InstrumentHolds.h"
#include "quellith/Utf8Chunks.h"
#include "util/Defaults.h"

namespace {

// The probe talks to whatever device is behind a port, so it uses a bare port and reads a fixed
// number of bytes rather than the link's silence-ended replies.
bool answersWithProductId(const QString& name, const QString& productIdText) {
    QSerialPort port;
    port.setPortName(name);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    const bool configured = port.setBaudRate(QSerialPort::Baud9600) && port.setDataBits(QSerialPort::Data8) &&
                            port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
                            port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured)
        return false; // the port closes with the object

    const int timeout = static_cast<int>(kSerialProbeTimeout.count());
    const QByteArray command("product id");
    QElapsedTimer timer;
    timer.start();
    if (port.write(command) != command.size())
        return false;
    while (port.bytesToWrite() > 0) {
        // The limit covers the whole write, not each wait: with 100 ms allowed and 30 ms gone, the
        // next wait gets at most 70 ms.
        const qint64 left = timeout - timer.elapsed();
        if (left <= 0 || !port.waitForBytesWritten(static_cast<int>(left)))
            return false;
    }

    // Counted in UTF-8 bytes, since that is what arrives; "Q-350" needs 5.
    const qint64 wanted = productIdText.toUtf8().size();
    timer.restart();
    while (port.bytesAvailable() < wanted) {
        const qint64 left = timeout - timer.elapsed();
        // A time-out here does not return, so the port is still cleared and closed below; a short
        // answer then fails the comparison.
        if (left <= 0 || !port.waitForReadyRead(static_cast<int>(left)))
            break;
    }
    const QByteArray answer = port.read(wanted);
    // Whatever the device sent beyond the product id would be taken for the next reply on the port.
    port.clear(QSerialPort::Input);
    port.close();
    bool complete = false;
    // Checked before decoding because fromUtf8() would replace bad bytes silently instead of
    // reporting them.
    if (quellith::Utf8Chunks::validPrefix(answer.constData(), answer.size(), &complete) != answer.size())
        return false;
    return QString::fromUtf8(answer.constData(), answer.size()) == productIdText;
}

// Tries up to five random ports from 6000 to 49999 and leaves the transport open on the first that
// binds.
bool openOnRandomPort(DiscoveryTransport& transport) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> port(6000, 49999);
    // A drawn port may be taken; a few draws make that harmless.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (transport.open(static_cast<quint16>(port(random))))
            return true;
    return false;
}

} // namespace

QHostAddress discoveryAddress() {
    if (!qEnvironmentVariableIsSet("QUARVEL_DISCOVERY_ADDRESS"))
        return QHostAddress(Defaults::DEFAULT_DISCOVERY_ADDRESS);
    // A set but unreadable address sends nothing rather than falling back to a real broadcast.
    const QHostAddress address(qEnvironmentVariable("QUARVEL_DISCOVERY_ADDRESS").trimmed());
    // Anything but IPv4, including unparsable text, gives a null address, which makes
    // searchSmuNetwork() return before it opens a socket.
    return address.protocol() == QAbstractSocket::IPv4Protocol ? address : QHostAddress();
}

quint16 discoveryPort() {
    if (!qEnvironmentVariableIsSet("QUARVEL_DISCOVERY_PORT"))
        return DISCOVERY_PORT;
    bool ok = false;
    const uint port = qEnvironmentVariable("QUARVEL_DISCOVERY_PORT").trimmed().toUInt(&ok);
    // Both "abc" and "70000" give 0, as does "0" itself; the range check comes before the cast,
    // which would otherwise wrap 70000 to 4464.
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

QStringList searchZelvanUsbIds(const QList<int>& productIds) {
    QStringList names;
    for (const SerialPortEntry& entry : PortLister::current().ports()) {
        // Both ids are tested for presence before they are dereferenced.
        if (entry.vendor_id && entry.product_id && ZELVAN_VIDS.contains(*entry.vendor_id) &&
            productIds.contains(*entry.product_id))
            names.append(entry.name);
    }
    return names;
}

QStringList searchNarvUsb(const QString& productIdText, QStringList addresses, const QStringList& known) {
    for (const SerialPortEntry& entry : PortLister::current().ports()) {
        // Ports already found, for example by USB ids, are not probed again and keep their place
        // at the front.
        if (addresses.contains(entry.name))
            continue;
        // Lives to the end of this pass, so the claim on the port covers the whole probe.
        const quellith::InstrumentHolds::SearchUse use(entry.name);
        if (!use) {
            if (known.contains(entry.name))
                addresses.append(entry.name);
            continue;
        }
        if (answersWithProductId(entry.name, productIdText))
            addresses.append(entry.name);
    }
    return addresses;
}

QStringList searchSmuNetwork(std::chrono::milliseconds window) {
    QStringList found;
    const QHostAddress target = discoveryAddress();
    const quint16 targetPort = discoveryPort();
    if (target.isNull() || targetPort == 0)
        return found;
    std::unique_ptr<DiscoveryTransport> transport = DiscoveryTransport::create();
    if (!transport || !openOnRandomPort(*transport))
        return found;
    if (!transport->send(QByteArrayLiteral("quel"), target, targetPort))
        return found;
    const int wait = static_cast<int>(window.count());
    QElapsedTimer timer;
    timer.start();
    // Each answer restarts the window. With 100 ms and answers at 60 and 140 ms, the search ends
    // at about 240 ms; with none it ends at about 100 ms.
    while (timer.elapsed() <= wait) {
        // Only the sender matters, so four bytes are enough; UDP discards the rest of a longer
        // datagram. A device that answers twice is listed twice.
        const std::optional<QHostAddress> sender = transport->receive(wait, 4);
        if (!sender)
            break;
        bool isIpv4 = false;
        // An IPv4 sender may be reported in IPv6-mapped form; converting it gives the plain dotted
        // text.
        const quint32 ipv4 = sender->toIPv4Address(&isIpv4);
        found.append(isIpv4 ? QHostAddress(ipv4).toString() : sender->toString());
        timer.restart();
    }
    return found;
}
