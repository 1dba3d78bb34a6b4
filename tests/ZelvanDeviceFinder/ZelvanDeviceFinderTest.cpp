#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>

#include "DiscoveryResponder.h"
#include "PtyPair.h"
#include "ScriptedPeer.h"
#include "TestSupport.h"
#include "ZelvanDeviceFinder/DiscoveryTransport.h"
#include "ZelvanDeviceFinder/PortLister.h"
#include "ZelvanDeviceFinder/ZelvanDeviceFinder.h"
#include "common/Errors.h"
#include "quellith/InstrumentHolds.h"

using linktest::DiscoveryResponder;
using linktest::PtyPair;
using linktest::ScriptedPeer;
using linktest::Session;
using linktest::Step;

namespace {

const int kVid = ZelvanIds::kZelvanVendorId;

// Serial-number replies: board 1234 (year 23), board 77 (year 23), and potentiostat boards.
QByteArray serialReply(quint64 board, quint64 year) {
    const quint64 raw = (5ULL << 38) | (2ULL << 30) | (year << 22) | (20ULL << 16) | board;
    return QByteArray::number(static_cast<qulonglong>(raw), 16).toUpper() + "\n";
}

// A serial instrument on a pseudo-terminal, running a script.
struct SerialInstrument {
    explicit SerialInstrument(const Session& session) {
        EXPECT_TRUE(pty.isValid());
        peer = ScriptedPeer::onDescriptor(pty.masterFd(), session);
    }
    ~SerialInstrument() { peer->stop(); }
    PtyPair pty;
    std::unique_ptr<ScriptedPeer> peer;
};

// Holds TCP port 8888 refused on the first free address from 127.0.0.first on.
std::unique_ptr<linktest::RefusingPort> refusingInstrument(int first) {
    for (int octet = first; octet < first + 10; ++octet) {
        auto port = std::make_unique<linktest::RefusingPort>(QStringLiteral("127.0.0.%1").arg(octet), 8888);
        if (port->isValid())
            return port;
    }
    return nullptr;
}

SearchResult::Item item(int board, const QString& address) {
    return {board, address};
}

std::vector<SearchResult::Item> itemsOf(const SearchResult& result) {
    return std::vector<SearchResult::Item>(result.begin(), result.end());
}

TEST(ZelvanDeviceFinder, NothingFoundGivesAnEmptyResult) {
    PortLister::Scoped ports(std::make_shared<FixedPortLister>(QList<SerialPortEntry>{}));
    EXPECT_TRUE(itemsOf(findSMUs()).empty());
}

TEST(ZelvanDeviceFinder, UsbIdSearchKeepsTheSystemOrderAndNeedsBothIds) {
    PortLister::Scoped ports(std::make_shared<FixedPortLister>(QList<SerialPortEntry>{
        {"/dev/ttyACM3", kVid, 0x0061},
        {"/dev/ttyS0", std::nullopt, std::nullopt},
        {"/dev/ttyACM1", kVid, 0x0071},
        {"/dev/ttyUSB0", 0x0403, 0x0051},
        {"/dev/ttyACM0", kVid, 0x0051},
        {"/dev/ttyACM2", kVid, std::nullopt},
    }));
    EXPECT_EQ(searchZelvanUsbIds(SMU_PIDS), QStringList({"/dev/ttyACM3", "/dev/ttyACM0"}));
    EXPECT_EQ(searchZelvanUsbIds(POTENTIOSTAT_PIDS), QStringList({"/dev/ttyACM1"}));
}

// USB by ids, USB by probe, a busy port, a silent port, potentiostats on both paths, the same SMU
// on USB and network, and a network device that refuses TCP, all in one search.
TEST(ZelvanDeviceFinder, FindsSmusOnUsbAndNetwork) {
    SerialInstrument smuById({Step{"serial", {serialReply(1234, 23)}}});
    SerialInstrument potentiostat({Step{"serial", {serialReply(900, 75)}}});
    SerialInstrument smuByProbe(
        {Step{"product id", {"Q-350 and more"}}, Step{"serial", {serialReply(77, 23)}}});
    SerialInstrument silent({});
    PtyPair busy;
    QSerialPort holder(busy.path());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    // On the network: the SMU 1234 again, a potentiostat and a device that refuses TCP.
    auto networkSmu = ScriptedPeer::tcpOnFreeHost(
        150, 8888, {{Step{"serial", {serialReply(1234, 23)}}, Step{"product id", {"Q-350\n"}}}});
    ASSERT_NE(networkSmu, nullptr);
    auto networkPotentiostat = ScriptedPeer::tcpOnFreeHost(
        160, 8888, {{Step{"serial", {serialReply(901, 67)}}, Step{"product id", {"Q-350\n"}}}});
    ASSERT_NE(networkPotentiostat, nullptr);
    const auto refusing = refusingInstrument(130);
    ASSERT_NE(refusing, nullptr);
    DiscoveryResponder responder(
        {{refusing->host(), 0}, {networkSmu->host(), 0}, {networkPotentiostat->host(), 0}});
    ASSERT_TRUE(responder.isValid());

    PortLister::Scoped ports(std::make_shared<FixedPortLister>(QList<SerialPortEntry>{
        {smuByProbe.pty.path(), std::nullopt, std::nullopt},
        {busy.path(), std::nullopt, std::nullopt},
        {potentiostat.pty.path(), kVid, 0x0072},
        {silent.pty.path(), 0x0403, 0x6001},
        {smuById.pty.path(), kVid, 0x0052},
    }));
    const SearchResult result = findSMUs();

    EXPECT_EQ(itemsOf(result), (std::vector<SearchResult::Item>{item(1234, networkSmu->host()),
                                                                item(77, smuByProbe.pty.path())}));
    EXPECT_EQ(responder.probesSeen(), 1);
    // The probe went to the ports without the maker's ids only; the busy one was never written.
    EXPECT_EQ(silent.peer->received(), "product id");
    EXPECT_EQ(smuById.peer->received(), "serial");
    EXPECT_EQ(potentiostat.peer->received(), "serial");
    EXPECT_EQ(smuByProbe.peer->received(), "product idserial");
    EXPECT_EQ(networkSmu->failure(), "");
    EXPECT_EQ(busy.takeFromTerminal(), "");
}

// Instruments that runs hold, on an unknown serial port and on the network, are neither probed,
// opened nor connected to: they keep the board numbers already known, where the search meets them,
// while every other system is found as usual. Once free, they are asked again.
TEST(ZelvanDeviceFinder, InstrumentsThatRunsHoldKeepTheirKnownEntriesUntouched) {
    SerialInstrument heldPort({Step{"product id", {"Q-350"}}, Step{"serial", {serialReply(55, 23)}}});
    SerialInstrument smuById(
        {Step{"serial", {serialReply(1234, 23)}}, Step{"serial", {serialReply(1234, 23)}}});
    auto heldNetwork = ScriptedPeer::tcpOnFreeHost(
        190, 8888, {{Step{"serial", {serialReply(66, 23)}}, Step{"product id", {"Q-350\n"}}}});
    ASSERT_NE(heldNetwork, nullptr);
    const Session freeSession{Step{"serial", {serialReply(77, 23)}}, Step{"product id", {"Q-350\n"}}};
    auto freeNetwork = ScriptedPeer::tcpOnFreeHost(200, 8888, {freeSession, freeSession});
    ASSERT_NE(freeNetwork, nullptr);
    DiscoveryResponder responder({{heldNetwork->host(), 0}, {freeNetwork->host(), 0}});
    ASSERT_TRUE(responder.isValid());
    PortLister::Scoped ports(std::make_shared<FixedPortLister>(QList<SerialPortEntry>{
        {heldPort.pty.path(), std::nullopt, std::nullopt},
        {smuById.pty.path(), kVid, 0x0051},
    }));
    const SearchResult known{{66, heldNetwork->host()}, {55, heldPort.pty.path()}};
    {
        const quellith::InstrumentHolds::RunHold onPort(heldPort.pty.path());
        const quellith::InstrumentHolds::RunHold onNetwork(heldNetwork->host());
        EXPECT_EQ(
            itemsOf(findSMUs(nullptr, known)),
            (std::vector<SearchResult::Item>{item(1234, smuById.pty.path()), item(55, heldPort.pty.path()),
                                             item(66, heldNetwork->host()), item(77, freeNetwork->host())}));
        EXPECT_EQ(riserUnlessHeld(heldNetwork->host()), std::nullopt);
        EXPECT_EQ(heldPort.peer->received(), "");
        EXPECT_EQ(heldNetwork->received(), "");
        EXPECT_EQ(smuById.peer->received(), "serial");
    }
    EXPECT_EQ(
        itemsOf(findSMUs(nullptr, known)),
        (std::vector<SearchResult::Item>{item(1234, smuById.pty.path()), item(55, heldPort.pty.path()),
                                         item(66, heldNetwork->host()), item(77, freeNetwork->host())}));
    EXPECT_EQ(heldPort.peer->received(), "product idserial");
    EXPECT_EQ(heldNetwork->received(), "serialproduct id");
}

TEST(ZelvanDeviceFinder, NetworkSearchWaitsForAnswersThatKeepComing) {
    // Answers 0.4 s apart: each restarts a 1 s window, so all four arrive although the last comes
    // after the first window would have closed. The window is wider than the search's own so that
    // a busy machine delaying an answer by a few tenths of a second does not lose it.
    DiscoveryResponder responder(
        {{"127.0.0.171", 0}, {"127.0.0.172", 400}, {"127.0.0.173", 400}, {"127.0.0.174", 400}});
    ASSERT_TRUE(responder.isValid());
    QElapsedTimer timer;
    timer.start();
    const QStringList found = searchSmuNetwork(std::chrono::milliseconds(1000));
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(found, QStringList({"127.0.0.171", "127.0.0.172", "127.0.0.173", "127.0.0.174"}));
    // At least 1.2 s of answers plus the 1 s window after the last one.
    EXPECT_GE(elapsed, 2200);
}

TEST(ZelvanDeviceFinder, NetworkSearchLastsAtLeastItsWindow) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(searchSmuNetwork().isEmpty());
    EXPECT_GE(timer.elapsed(), 100);
}

// A socket that fails as on a computer without any network: it cannot bind, or it cannot send.
class BrokenTransport : public DiscoveryTransport {
public:
    explicit BrokenTransport(bool canOpen) : canOpen_(canOpen) {}
    bool open(quint16) override { return canOpen_; }
    bool send(const QByteArray&, const QHostAddress&, quint16) override { return false; }
    std::optional<QHostAddress> receive(int, qint64) override { return std::nullopt; }

private:
    bool canOpen_;
};

TEST(ZelvanDeviceFinder, WithoutNetworkTheUsbResultsStillCome) {
    for (bool canOpen : {false, true}) {
        SerialInstrument smu({Step{"serial", {serialReply(1234, 23)}}});
        PortLister::Scoped ports(
            std::make_shared<FixedPortLister>(QList<SerialPortEntry>{{smu.pty.path(), kVid, 0x0051}}));
        DiscoveryTransport::ScopedFactory broken(
            [canOpen] { return std::make_unique<BrokenTransport>(canOpen); });
        EXPECT_EQ(itemsOf(findSMUs()), (std::vector<SearchResult::Item>{item(1234, smu.pty.path())}));
    }
}

// Runs the search with notes as a user who is not root (root opens every port) and returns the
// notes' messages. As root the search runs in a child process that gives root up first.
QStringList deniedMessagesAsUser() {
    if (::geteuid() != 0) {
        SearchNotes notes;
        findSMUs(&notes);
        return notes.messages();
    }
    int channel[2];
    if (::pipe(channel) != 0)
        return {QStringLiteral("pipe failed")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int status = 3;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            SearchNotes notes;
            findSMUs(&notes);
            const QByteArray text = notes.messages().join(QLatin1Char('\n')).toUtf8();
            status = ::write(channel[1], text.constData(), static_cast<size_t>(text.size())) == text.size()
                         ? 0
                         : 4;
        }
        ::_exit(status);
    }
    ::close(channel[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<int>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {QStringLiteral("child search failed (%1)").arg(status)};
    return text.isEmpty() ? QStringList() : QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// A port of the maker that this user may not open is named, once, instead of leaving "nothing
// found" unexplained; other makers' ports that cannot be opened stay silent, as before.
TEST(ZelvanDeviceFinder, NamesTheMakersPortsThisUserMayNotOpen) {
    PtyPair smu;
    PtyPair other;
    ASSERT_TRUE(smu.isValid() && other.isValid());
    if (::geteuid() != 0) { // a user's own terminal: take the permission away
        ASSERT_EQ(::chmod(QFile::encodeName(smu.path()).constData(), 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(other.path()).constData(), 0), 0);
    }
    PortLister::Scoped ports(std::make_shared<FixedPortLister>(QList<SerialPortEntry>{
        {smu.path(), kVid, 0x0051},
        {other.path(), 0x0403, 0x6001},
    }));
    const QStringList messages = deniedMessagesAsUser();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Permission denied on %1: ").arg(smu.path())))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("udev rule"))) << messages.first().toStdString();

    // The same port, opened as this process may: no note.
    if (::geteuid() == 0) {
        SearchNotes notes;
        PortLister::Scoped none(
            std::make_shared<FixedPortLister>(QList<SerialPortEntry>{{other.path(), kVid, 0x0099}}));
        findSMUs(&notes);
        EXPECT_TRUE(notes.permission_denied.isEmpty());
    }
}

TEST(ZelvanDeviceFinder, DiscoveryAddressComesFromTheEnvironment) {
    EXPECT_EQ(discoveryAddress(), QHostAddress("127.255.255.255"));
    const QByteArray saved = qgetenv("QUARVEL_DISCOVERY_ADDRESS");
    qputenv("QUARVEL_DISCOVERY_ADDRESS", "not an address");
    // Unreadable: nothing is sent rather than a real broadcast.
    EXPECT_TRUE(discoveryAddress().isNull());
    EXPECT_TRUE(searchSmuNetwork().isEmpty());
    qputenv("QUARVEL_DISCOVERY_ADDRESS", saved);
}

// The search goes to this process's own port: a responder on the protocol's port (as every other
// test process's would be without a port of its own) never sees it, and an unreadable port sends
// nothing.
TEST(ZelvanDeviceFinder, DiscoveryPortComesFromTheEnvironment) {
    ASSERT_NE(testDiscoveryPort(), DISCOVERY_PORT);
    EXPECT_EQ(discoveryPort(), testDiscoveryPort());
    DiscoveryResponder own({{"127.0.0.191", 0}});
    DiscoveryResponder stranger({{"127.0.0.192", 0}}, DISCOVERY_PORT);
    ASSERT_TRUE(own.isValid() && stranger.isValid());
    EXPECT_EQ(searchSmuNetwork(), QStringList{"127.0.0.191"});
    EXPECT_EQ(own.probesSeen(), 1);
    EXPECT_EQ(stranger.probesSeen(), 0);

    const QByteArray saved = qgetenv("QUARVEL_DISCOVERY_PORT");
    for (const char* unreadable : {"none", "0", "70000"}) {
        qputenv("QUARVEL_DISCOVERY_PORT", unreadable);
        EXPECT_EQ(discoveryPort(), 0) << unreadable;
        EXPECT_TRUE(searchSmuNetwork().isEmpty()) << unreadable;
    }
    qputenv("QUARVEL_DISCOVERY_PORT", saved);
    EXPECT_EQ(own.probesSeen(), 1);
    EXPECT_EQ(stranger.probesSeen(), 0);
}

TEST(ZelvanDeviceFinder, RiserIdBehindAnAddress) {
    auto instrument = ScriptedPeer::tcpOnFreeHost(180, 8888, {{Step{"smartio get rbid", {"[70]\n"}}}});
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(getSmartRiserID(instrument->host()), 70);

    SerialInstrument serial({Step{"smartio get rbid", {"[]\n"}}});
    EXPECT_EQ(getSmartRiserID(serial.pty.path()), 0);

    // The handle's errors reach the caller.
    const auto refusing = refusingInstrument(140);
    ASSERT_NE(refusing, nullptr);
    EXPECT_THROW(getSmartRiserID(refusing->host()), ConnectionError);
    EXPECT_THROW(getSmartRiserID("/dev/quarvel-no-such-port"), SerialPortError);
}

} // namespace
