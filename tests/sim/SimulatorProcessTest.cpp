// quarvel-sim as a process, reached on loopback TCP, a pseudo-terminal and the network search.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSerialPort>
#include <QSet>
#include <QTcpSocket>
#include <QTextCodec>
#include <QUdpSocket>

#include "CommandProcessor.h"
#include "SimulatorFixture.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;

// A TCP client that keeps its connection and records how the reply bytes arrive.
class RawClient {
public:
    // Blocks for up to 5 s. A constructor cannot hold a fatal assertion, so the outcome is kept in
    // `connected` for the test to check. The port is fixed, as simulators differ by their loopback
    // address.
    explicit RawClient(const QString& ip) {
        socket.connectToHost(ip, 8888);
        connected = socket.waitForConnected(5000);
    }
    // Sends a command and gathers what arrives until `quietMs` of silence after the first byte,
    // or for `waitMs` when nothing arrives.
    QByteArray exchange(const QString& command, int waitMs = 3000, int quietMs = 70) {
        // The chunks describe the latest exchange only.
        chunks.clear();
        socket.write(command.toUtf8());
        socket.flush();
        QByteArray all;
        QElapsedTimer timer;
        timer.start();
        // The limit holds for the whole exchange, so a reply that never pauses is cut off here and
        // not read forever.
        while (timer.elapsed() < waitMs) {
            // Before the first byte it waits in 20 ms slices, to keep checking the limit and the
            // connection. After it, one wait of quietMs without data means the reply has ended.
            if (socket.waitForReadyRead(all.isEmpty() ? 20 : quietMs)) {
                chunks << socket.readAll();
                all += chunks.last();
            } else if (!all.isEmpty() || socket.state() != QAbstractSocket::ConnectedState) {
                break;
            }
        }
        return all;
    }
    QTcpSocket socket;
    QList<QByteArray> chunks;
    bool connected = false;
};

bool isValidUtf8(const QByteArray& bytes) {
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), static_cast<int>(bytes.size()), &state);
    // remainingChars catches a character cut off at the end of the bytes, which is not counted as
    // invalid: a lone 0xC3 leaves one byte remaining.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

TEST(SimulatorProcess, AnswersAtOnceInOneWriteAndLogsTheConnection) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({"--noise", "0", "--spread", "0"})) << sim.lastError().toStdString();
    EXPECT_TRUE(sim.ip().startsWith("127.0.0."));
    {
        RawClient client(sim.ip());
        ASSERT_TRUE(client.connected);
        EXPECT_EQ(client.exchange("smartio get rbid"), "[70]\n");
        // One chunk shows that the reply was not sent piece by piece, which a reader waiting for
        // silence could take for its end.
        EXPECT_EQ(client.chunks.size(), 1);
        // No reply to a settings command: the line stays silent.
        EXPECT_EQ(client.exchange("smu1 set voltage 1.5", 300), "");
        // The explicit length keeps the closing NUL in the comparison; without it the text would
        // stop at "false".
        EXPECT_EQ(client.exchange("smu1 get error"), QByteArray("false\0", 6));
        EXPECT_EQ(client.exchange("serial"), "14085D404D2\n");
        EXPECT_EQ(client.exchange("product id"), "Q-350");
        client.socket.disconnectFromHost();
    }
    // The log comes from another process and may lag behind the socket, so wait for its closing
    // entry before comparing.
    ASSERT_TRUE(sim.waitForLog(
        [](const QList<SimLogEntry>& log) { return !log.isEmpty() && log.last().kind == "close"; }));
    QStringList kinds;
    for (const SimLogEntry& e : sim.log())
        if (e.connection == 1)
            kinds << e.kind + (e.kind == "cmd" ? ":" + e.text : QString());
    // The voltage command has no "reply" after it, while each of the four queries does.
    EXPECT_EQ(kinds, (QStringList{"open", "cmd:smartio get rbid", "reply", "cmd:smu1 set voltage 1.5",
                                  "cmd:smu1 get error", "reply", "cmd:serial", "reply", "cmd:product id",
                                  "reply", "close"}));
    const QList<SimLogEntry> log = sim.log();
    EXPECT_TRUE(log.first().time.isValid());
}

TEST(SimulatorProcess, CommandRightBeforeCloseIsCarriedOutAndLoggedFirst) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    {
        RawClient client(sim.ip());
        ASSERT_TRUE(client.connected);
        client.socket.write("smu1 set range 3");
        client.socket.flush();
        // disconnectFromHost() lets pending data go out first, so the command and the end of the
        // connection reach the simulator almost together.
        client.socket.disconnectFromHost();
    }
    ASSERT_TRUE(sim.waitForLog(
        [](const QList<SimLogEntry>& log) { return !log.isEmpty() && log.last().kind == "close"; }));
    QStringList kinds;
    for (const SimLogEntry& e : sim.log())
        if (e.connection == 1)
            kinds << e.kind;
    EXPECT_EQ(kinds, (QStringList{"open", "cmd", "close"}));
    // Asked after the first client has gone: the range belongs to the instrument and outlives the
    // connection that set it.
    EXPECT_EQ(sim.ask("smu1 get range"), "3\n");
}

TEST(SimulatorProcess, SimulatorsOnDistinctAddressesKeepTheirOwnState) {
    SimulatorFixture a;
    SimulatorFixture b;
    ASSERT_TRUE(a.start({"--riser", "65"})) << a.lastError().toStdString();
    ASSERT_TRUE(b.start({"--riser", "69", "--no-holder"})) << b.lastError().toStdString();
    EXPECT_NE(a.ip(), b.ip());
    EXPECT_EQ(a.ask("smartio get rbid"), "[65]\n");
    EXPECT_EQ(b.ask("smartio get rbid"), "[69]\n");
    // The false says that no reply is expected, as for other settings commands.
    a.ask("smu1 set range 4", false);
    EXPECT_EQ(a.ask("smu1 get range"), "4\n");
    // Still the default range, although the other simulator was just set to 4.
    EXPECT_EQ(b.ask("smu1 get range"), "1\n");
    EXPECT_EQ(a.commands(), (QStringList{"smartio get rbid", "smu1 set range 4", "smu1 get range"}));
    EXPECT_EQ(b.commands(), (QStringList{"smartio get rbid", "smu1 get range"}));
}

TEST(SimulatorProcess, FaultModesBehaveAsNamed) {
    struct Case {
        const char* name;
        QStringList args;
    };
    // Trip and garbage have no --fault-after, so they act from the start, garbage on the matching
    // command only. The others let one command through first.
    const Case cases[] = {
        {"close", {"--fault", "close", "--fault-after", "1"}},
        {"garbage", {"--fault", "garbage", "--fault-match", "smu1 oneshot"}},
        {"bad-utf8", {"--fault", "bad-utf8", "--fault-after", "1"}},
        {"silent", {"--fault", "silent", "--fault-after", "1", "--fault-count", "1"}},
        {"stream", {"--fault", "stream", "--fault-after", "1"}},
        {"trip", {"--fault", "trip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorFixture sim;
        ASSERT_TRUE(sim.start(c.args)) << sim.lastError().toStdString();
        RawClient client(sim.ip());
        ASSERT_TRUE(client.connected);
        // A QString makes the comparisons below compare text and not pointers.
        const QString name = c.name;
        if (name == "trip") {
            // The flag reads true although nothing has been measured, and the other commands still
            // work.
            EXPECT_EQ(client.exchange("smu1 get error"), QByteArray("true\0", 5));
            EXPECT_EQ(client.exchange("smartio get rbid"), "[70]\n");
            continue;
        }
        if (name == "garbage") {
            EXPECT_EQ(client.exchange("smartio get rbid"), "[70]\n");
            // The rbid query before it does not match "smu1 oneshot" and is answered properly.
            EXPECT_EQ(client.exchange("smu1 oneshot 1.0"), CommandProcessor::kGarbage);
            continue;
        }
        // The first command is served normally.
        EXPECT_EQ(client.exchange("smartio get rbid"), "[70]\n");
        if (name == "close") {
            EXPECT_EQ(client.exchange("smu1 get error"), "");
            // The socket may learn of the close later than the exchange ends, hence the wait.
            EXPECT_TRUE(TestSupport::waitFor(
                [&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, 5s));
        } else if (name == "bad-utf8") {
            const QByteArray reply = client.exchange("smu1 get error");
            EXPECT_FALSE(reply.isEmpty());
            EXPECT_FALSE(isValidUtf8(reply));
        } else if (name == "silent") {
            // A short limit, since waiting the default 3 s for a reply that must not come would
            // only slow the test.
            EXPECT_EQ(client.exchange("smartio get rbid", 400), "");
            // Silence must differ from the close mode: the connection stays up and can be used
            // again.
            EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
            // --fault-count 1: the next command is answered again.
            EXPECT_EQ(client.exchange("smartio get rbid"), "[70]\n");
        } else if (name == "stream") {
            // The reply never pauses long enough to end: a reader waiting for 70 ms of silence
            // is still receiving after a good while.
            const QByteArray streamed = client.exchange("smartio get rbid", 600);
            // The exchange ended at its 600 ms limit and not through a pause; by then the short
            // reply has been repeated past 8 KiB.
            EXPECT_GT(streamed.size(), 8192);
            EXPECT_TRUE(streamed.startsWith("[70]\n[70]\n"));
            EXPECT_GE(client.chunks.size(), 3);
        }
        // Trip and garbage have left the loop body by now; the four remaining modes must each
        // leave a fault entry in the log.
        EXPECT_TRUE(sim.waitForLog([](const QList<SimLogEntry>& log) {
            for (const SimLogEntry& e : log)
                if (e.kind == "fault")
                    return true;
            return false;
        }));
    }
}

// With a match, --fault-after skips matching commands only, so a test can drop the connection at,
// say, the third reading of one sensor however many other commands come between.
TEST(SimulatorProcess, FaultAfterCountsMatchingCommandsWhenAMatchIsGiven) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({"--fault", "close", "--fault-match", "smartio get lux 0", "--fault-after", "2",
                           "--fault-count", "1"}))
        << sim.lastError().toStdString();
    RawClient client(sim.ip());
    ASSERT_TRUE(client.connected);
    // Each round sends three commands, of which only the lux 0 reading counts. After six commands
    // the count is two, so the seventh, the third matching one, is dropped.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(client.exchange("smartio get rbid"), "[70]\n");
        EXPECT_FALSE(client.exchange("smartio get lux 1").isEmpty());
        EXPECT_FALSE(client.exchange("smartio get lux 0").isEmpty()) << "reading " << i + 1;
    }
    EXPECT_EQ(client.exchange("smartio get lux 0"), "");
    EXPECT_TRUE(
        TestSupport::waitFor([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, 5s));
    // One fault only: a new connection is served again, the same reading included.
    RawClient again(sim.ip());
    ASSERT_TRUE(again.connected);
    EXPECT_FALSE(again.exchange("smartio get lux 0").isEmpty());
    // Adding the comparison counts the fault entries, as true adds one.
    int faults = 0;
    for (const SimLogEntry& e : sim.log())
        faults += e.kind == "fault";
    EXPECT_EQ(faults, 1);
}

TEST(SimulatorProcess, TimeScaleCompressesAgeingIntoSeconds) {
    SimulatorFixture sim;
    // 100 simulated hours per real second.
    ASSERT_TRUE(sim.start({"--time-scale", "360000", "--noise", "0", "--spread", "0"}))
        << sim.lastError().toStdString();
    RawClient client(sim.ip());
    // These commands have no reply, so each exchange just waits out its 100 ms and so paces them.
    for (const char* command : {"smu1 set enabled 1", "smartio set value pin 0 True", "smu1 set voltage 5.0"})
        client.exchange(command, 100);
    for (const char* command : {"smartio set channel 0", "smartio set luxenable 1 1", "smartio initlux 1"})
        EXPECT_EQ(client.exchange(command), "0\n");
    // Ageing is already running by now, so later readings are compared with this one and not with
    // a fixed value.
    const double fresh = client.exchange("smartio get lux 1").trimmed().toDouble();
    EXPECT_GT(fresh, 1000.0);
    double aged = fresh;
    // 20 s are 2000 simulated hours. The pixel model keeps exp(-1), about 37 %, of its light after
    // 500 h at 10 mA/cm², so falling below 70 % fits well within the limit.
    EXPECT_TRUE(TestSupport::waitFor(
        [&] {
            aged = client.exchange("smartio get lux 1").trimmed().toDouble();
            return aged < 0.7 * fresh;
        },
        20s));
    // An empty or unreadable reply converts to 0 and would pass the 70 % test above, so the last
    // reading must also be a real one.
    EXPECT_GT(aged, 0.0);
}

TEST(SimulatorProcess, LatencyDelaysEveryReply) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({"--latency", "200"})) << sim.lastError().toStdString();
    RawClient client(sim.ip());
    // Started after connecting, so the time covers the exchange alone.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.exchange("smartio get rbid"), "[70]\n");
    EXPECT_GE(timer.elapsed(), 200);
}

TEST(SimulatorProcess, OversamplingCostsMeasurementTime) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({"--sample-time", "10"})) << sim.lastError().toStdString();
    RawClient client(sim.ip());
    client.exchange("smu1 set osr 7", 100); // 8192 samples x 10 us
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.exchange("smu1 oneshot 1.0").isEmpty());
    // 8192 x 10 µs is 81.92 ms, compared in whole milliseconds. There is no upper limit, as a busy
    // machine may take longer.
    EXPECT_GE(timer.elapsed(), 81);
}

TEST(SimulatorProcess, SerialLineOnPseudoTerminalAnswersTheRawProbe) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({SimulatorFixture::Mode::Serial, false, {"--noise", "0"}}))
        << sim.lastError().toStdString();
    // On the serial line the address is a device path and not an IP address.
    ASSERT_TRUE(sim.address().startsWith("/")) << sim.address().toStdString();
    EXPECT_EQ(sim.port(), 0);
    QSerialPort port(sim.address());
    port.setBaudRate(9600);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    // Waits up to 3 s for the first bytes, then gathers until 50 ms pass without more, because a
    // serial reply may arrive in pieces.
    auto exchange = [&](const QByteArray& command) {
        port.write(command);
        port.waitForBytesWritten(1000);
        QByteArray reply;
        if (port.waitForReadyRead(3000))
            reply = port.readAll();
        while (port.waitForReadyRead(50))
            reply += port.readAll();
        return reply;
    };
    EXPECT_EQ(exchange("product id"), "Q-350");
    EXPECT_EQ(exchange("smartio get rbid"), "[70]\n");
    // The exact zeros depend on --noise 0 above.
    EXPECT_EQ(exchange("smu1 oneshot 0.0"), "[0,0]\n");
    port.close();
    // The line survives the port being closed and opened again.
    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    EXPECT_EQ(exchange("serial"), "14085D404D2\n");
    // The list runs across both openings of the port: nothing was lost or repeated when it was
    // closed.
    EXPECT_EQ(sim.commands(), (QStringList{"product id", "smartio get rbid", "smu1 oneshot 0.0", "serial"}));
}

TEST(SimulatorProcess, EverySimulatorAnswersTheLoopbackSearchFromItsOwnAddress) {
    // Derived from the process ID, so that test runs side by side rarely share a port: ID 45678
    // gives 20000 + 5678 = 25678. Both simulators below use the same one.
    const QString port = QString::number(20000 + QCoreApplication::applicationPid() % 20000);
    SimulatorFixture a;
    SimulatorFixture b;
    // The true turns the network search on for this simulator.
    ASSERT_TRUE(a.start({SimulatorFixture::Mode::Tcp, true, {"--discovery-port", port}}))
        << a.lastError().toStdString();
    ASSERT_TRUE(b.start({SimulatorFixture::Mode::Tcp, true, {"--discovery-port", port}}))
        << b.lastError().toStdString();
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    ASSERT_EQ(socket.writeDatagram("quel", 4, QHostAddress("127.255.255.255"), port.toUShort()), 4);
    QSet<QString> senders;
    // The result is not used: the two checks after it tell which simulator failed to answer.
    TestSupport::waitFor(
        [&] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                EXPECT_EQ(d.data(), "Q350");
                // A set, so an answer that arrives twice does no harm; the sender address is what
                // tells the simulators apart.
                senders << d.senderAddress().toString();
            }
            return senders.contains(a.ip()) && senders.contains(b.ip());
        },
        5s);
    EXPECT_TRUE(senders.contains(a.ip()));
    EXPECT_TRUE(senders.contains(b.ip()));
}

TEST(SimulatorProcess, HelpListsEveryOptionAndBadOptionsAreRefused) {
    QProcess help;
    help.start(SimulatorFixture::simulatorPath(), {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char* option :
         {"--address",      "--port",        "--no-tcp",       "--serial",      "--discovery-port",
          "--no-discovery", "--log",         "--time-scale",   "--seed",        "--latency",
          "--noise",        "--spread",      "--board-number", "--week",        "--year",
          "--model",        "--product",     "--riser",        "--no-holder",   "--lid-open",
          "--dead",         "--weak",        "--shorted",      "--inverted",    "--config",
          "--fault",        "--fault-after", "--fault-count",  "--fault-match", "--sample-time",
          "--short-after",  "--open-after"})
        EXPECT_TRUE(text.contains(option)) << option;

    const QStringList refused[] = {
        {"--address", "192.168.1.10"}, {"--fault", "explode"}, {"--dead", "13"}, {"--no-tcp"}, {"--bogus"}};
    for (const QStringList& args : refused) {
        QProcess bad;
        bad.start(SimulatorFixture::simulatorPath(), args + QStringList{"--no-discovery"});
        // A refused start ends by itself. Options wrongly accepted would leave the simulator
        // running, and this wait would fail after 10 s.
        ASSERT_TRUE(bad.waitForFinished(10000));
        // Exit code 2 stands for refused options, against 0 for the help text.
        EXPECT_EQ(bad.exitCode(), 2) << args.join(' ').toStdString();
    }
}

} // namespace
