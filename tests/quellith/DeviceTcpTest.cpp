/*
 * Checks Device over TCP against a scripted peer on a loopback address. Each inner list given to
 * peerFor scripts one connection, and the sessions are used in order. The Device constructor
 * connects, calls send a command and gather its reply, and leaving the scope closes the
 * connection, which the peer counts. The tests cover the text on the wire, how chunks become one
 * reply, and the error raised when connecting, reading or converting fails.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ScriptedPeer.h"
#include "TestSupport.h"
#include "common/Errors.h"
#include "quellith/Device.h"

using namespace quellith;
using linktest::ScriptedPeer;
using linktest::Session;
using linktest::Step;
using Then = linktest::Step::Then;

namespace {

// The peers, the refusing port and the stalled port all use this address and differ only in their
// port number.
const QString kHost = QStringLiteral("127.0.0.41");

std::unique_ptr<ScriptedPeer> peerFor(QList<Session> sessions) {
    auto peer = ScriptedPeer::tcp(kHost, std::move(sessions));
    // An ASSERT would not compile here, because its bare return does not fit a function that
    // returns a value; the pointer is handed on either way, with the failure recorded.
    EXPECT_NE(peer, nullptr) << "could not listen on " << kHost.toStdString();
    return peer;
}

TEST(DeviceTcp, SendsTheExactCommandTextAndConvertsReplies) {
    auto peer = peerFor({{
        Step{"smu1 set voltage 1.5"},
        Step{"smu1 oneshot 2.0", {"[1.000000,0.002500]\n"}},
        Step{"smu1 set enabled False"},
        Step{"smu1 oneshot 1e-05", {"[]\n"}},
        Step{"smu1 get error", {QByteArray("true\0", 5)}},
        Step{"smartio get value pin 15", {"-1\n"}},
        Step{"serial", {"14085D404D2\n"}},
        Step{"smu1 set voltage 1e+17"},
    }});
    {
        Device dev(kHost, peer->port());
        // The script has no reply to this command, so a waiting call would run into the first-byte
        // limit.
        const Reply sent = dev.word("smu1").word("set").word("voltage").call({1.5}, {.response = false});
        EXPECT_EQ(sent, Reply(QString()));
        EXPECT_EQ(dev.word("smu1").word("oneshot").call({2.0}), Reply(Matrix{{1.0, 0.0025}}));
        dev.value("smu1").word("set").word("enabled").call({false}, {.response = false});
        EXPECT_EQ(dev.word("smu1").word("oneshot").call({1e-05}), Reply(QString()));
        // The explicit length 5 keeps the NUL; without it fromUtf8 would stop after "true". The
        // reply must come back with its NUL and stay text.
        EXPECT_EQ(dev.word("smu1").word("get").word("error").call(), Reply(QString::fromUtf8("true\0", 5)));
        EXPECT_EQ(dev.word("smartio").word("get").word("value").word("pin").call({15}), Reply(-1.0));
        const SerialNumber s = dev.serial();
        EXPECT_EQ(s.board_number, 1234u);
        EXPECT_EQ(s.week, 20u);
        EXPECT_EQ(s.year, 23u);
        EXPECT_EQ(s.model, 2u);
        EXPECT_EQ(s.product, 5u);
        dev.word("smu1").word("set").word("voltage").call({1e17}, {.response = false});
        // No words of a finished call may stay selected, so that the next command starts from an
        // empty selection.
        EXPECT_TRUE(dev.current_selection.isEmpty());
    }
    // Leaving the scope closed the connection: the peer sees the end of its session.
    EXPECT_TRUE(TestSupport::waitFor([&] { return peer->sessionsClosed() == 1; }));
    peer->stop();
    EXPECT_EQ(peer->failure(), "");
    EXPECT_EQ(peer->received(), QByteArray("smu1 set voltage 1.5smu1 oneshot 2.0smu1 set enabled False"
                                           "smu1 oneshot 1e-05smu1 get errorsmartio get value pin 15serial"
                                           "smu1 set voltage 1e+17"));
}

TEST(DeviceTcp, ReplyGatheredAcrossChunksUntilSilence) {
    // Chunks 10 ms apart stay inside the 70 ms of silence that ends a reply; a raw call keeps the text.
    const QByteArray longLine(1500, 'x');
    auto peer = peerFor({{Step{"a", {"first ", "second ", longLine + "\n"}, 10}}});
    Device dev(kHost, peer->port());
    // With conversion on, the closing line end would be stripped from the text.
    const Reply reply = dev.word("a").call({}, {.autoFormat = false});
    EXPECT_EQ(reply, Reply(QString("first second " + longLine + "\n")));
}

TEST(DeviceTcp, NonWaitingCallTakesOnlyWhatComesWithoutWaiting) {
    // The reply to the first command comes late; the non-waiting call returns without it, and the
    // next non-waiting call picks it up raw.
    auto peer = peerFor({{Step{"x", {"late\n"}, 300}, Step{"y"}}});
    Device dev(kHost, peer->port());
    // The peer answers 300 ms after x, so nothing has arrived yet.
    EXPECT_EQ(dev.word("x").call({}, {.response = false}), Reply(QString()));
    // Waiting on the peer's own count, and not for a fixed time, makes sure the late text has been
    // sent before y goes out.
    ASSERT_TRUE(TestSupport::waitFor([&] { return peer->chunksSent() == 1; }));
    EXPECT_EQ(dev.word("y").call({}, {.response = false}), Reply(QString("late\n")));
}

TEST(DeviceTcp, ConnectionFailuresAreConnectionErrors) {
    linktest::RefusingPort refusing(kHost);
    // The constructor itself connects, so the refusal shows before any command is sent.
    EXPECT_THROW(Device(kHost, refusing.port()), ConnectionError);

    // One session for each Device below, in the same order: a reset, an orderly end without a
    // byte, and an end after some text.
    auto peer = peerFor({
        {Step{"reset", {}, 0, Then::Reset}},
        {Step{"close", {}, 0, Then::Close}},
        {Step{"after", {"partial"}, 0, Then::Close}},
    });
    {
        Device dev(kHost, peer->port());
        EXPECT_THROW(dev.word("reset").call(), ConnectionError);
    }
    {
        Device dev(kHost, peer->port());
        EXPECT_THROW(dev.word("close").call(), ConnectionError);
    }
    {
        // A peer that closes after sending text ends the reply with that text.
        Device dev(kHost, peer->port());
        // Some text had arrived before the end, so the end completes a reply; in the session
        // before, the same end without text was an error.
        EXPECT_EQ(dev.word("after").call(), Reply(QString("partial")));
        // The closed connection refuses the next command.
        EXPECT_THROW(dev.word("more").call(), ConnectionError);
    }
}

// A listening port whose accept queue is full and never drained: the system drops further
// connection requests, so a connect to it hangs as one to a filtered port does.
class StalledPort {
public:
    // Listens on a port chosen by the system and opens connections until one stays unanswered. A
    // failed bind or listen returns early with stalled_ still false, which the test asserts on.
    explicit StalledPort(const QString& host) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 0) != 0)
            return;
        // Reads back the port the system picked; the fillers connect to the address as completed
        // here.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Fill the queue until a connection request goes unanswered.
        for (int i = 0; i < 16 && !stalled_; ++i) {
            // Non-blocking, so that connect returns at once and the poll below decides how the
            // attempt went.
            const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            // The attempts stay open for as long as the object lives; the destructor closes them.
            fillers_.push_back(filler);
            pollfd done{filler, POLLOUT, 0};
            // A poll result of 0 means that 300 ms passed with the connection neither made nor
            // refused, so the queue is full. An accepted connection makes the socket writable, and
            // the loop tries the next filler, up to 16.
            stalled_ = ::poll(&done, 1, 300) == 0;
        }
    }
    ~StalledPort() {
        for (int fd : fillers_)
            ::close(fd);
        ::close(listener_);
    }
    bool stalled() const { return stalled_; }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    // Also stays false when all 16 fillers get an answer.
    bool stalled_ = false;
    std::vector<int> fillers_;
};

TEST(DeviceTcp, ConnectThatIsNeverAnsweredGivesUpWithAConnectionError) {
    StalledPort stalled(kHost);
    ASSERT_TRUE(stalled.stalled()) << "could not stall a port on " << kHost.toStdString();
    QElapsedTimer clock;
    clock.start();
    try {
        Device dev(kHost, stalled.port());
        FAIL() << "connected to a stalled port";
    } catch (const ConnectionError& e) {
        // The message has to name the limit, which tells this failure from a refused connection of
        // the same type.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("within 3 s"))) << e.what();
    }
    // The clock was started before the constructor, so this spans the whole attempt.
    const qint64 took = clock.elapsed();
    RecordProperty("connect_give_up_ms", int(took));
    // The bound, not the system's own two minutes; a loaded machine may add a little.
    EXPECT_GE(took, std::chrono::milliseconds(Limits::kConnectLimit).count() - 100);
    EXPECT_LT(took, 30000);
}

TEST(DeviceTcp, InvalidUtf8IsAConversionError) {
    // The byte 0xff is invalid anywhere in UTF-8, while e2 82 are the first two bytes of the
    // three-byte euro sign, so the second reply is only wrong because it ends there.
    auto peer = peerFor({{Step{"a", {"ok\xff\n"}}}, {Step{"b", {"ok\xe2\x82"}}}});
    {
        Device dev(kHost, peer->port());
        EXPECT_THROW(dev.word("a").call(), ConversionError);
    }
    {
        // A reply that stops inside a character.
        Device dev(kHost, peer->port());
        EXPECT_THROW(dev.word("b").call(), ConversionError);
    }
}

TEST(DeviceTcp, SilentInstrumentRunsIntoTheFirstByteLimit) {
    auto peer = peerFor({{Step{"q"}}});
    Device dev(kHost, peer->port());
    dev.connections.front()->first_byte_limit = std::chrono::milliseconds(300);
    // Silence is a ConnectionError on the network and a SerialPortError on a serial port.
    EXPECT_THROW(dev.word("q").call(), ConnectionError);
}

TEST(DeviceTcp, StreamingPeerRunsIntoTheReplySizeLimit) {
    auto peer = peerFor({{Step{"q", {}, 0, Then::Stream}}});
    Device dev(kHost, peer->port());
    // The default limit applies here, where the serial test lowers it to 1000 bytes.
    ASSERT_EQ(dev.connections.front()->max_reply_bytes, Limits::kMaxReplyBytes);
    EXPECT_THROW(dev.word("q").call(), ConnectionError);
    peer->stop();
}

TEST(DeviceTcp, ScopeLeftByAnErrorClosesAndPassesTheErrorOn) {
    // The fraction after the exponent makes the conversion throw while the connection is open.
    // Unwinding destroys dev before the handler runs, and that is the close the peer must see.
    auto peer = peerFor({{Step{"a", {"1e-5.5"}}}});
    try {
        Device dev(kHost, peer->port());
        dev.word("a").call();
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.typeName(), "ConversionError");
    }
    EXPECT_TRUE(TestSupport::waitFor([&] { return peer->sessionsClosed() == 1; }));
}

TEST(DeviceHandle, WithoutConnectionRefusesCommands) {
    // An empty address gives a Device without a connection and no error; the first command is what
    // throws.
    Device dev(QString(), 0);
    EXPECT_TRUE(dev.connections.empty());
    EXPECT_THROW(dev.word("a").call(), IOError);
}

} // namespace
