/*
 * Drives Device over a pseudo-terminal while the test holds the instrument's end of the line. The
 * fixture gives each test a fresh pair. A test then either lets a scripted peer answer on the
 * master descriptor or loads the reply bytes before the call that is to read them. The checks
 * cover the command bytes sent, the conversion of replies, and the error raised for a busy port,
 * silence, an oversized reply and a stalled write.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PtyPair.h"
#include "ScriptedPeer.h"
#include "TestSupport.h"
#include "common/Errors.h"
#include "quellith/Device.h"

using namespace quellith;
using linktest::PtyPair;
using linktest::ScriptedPeer;
using linktest::Step;

namespace {

class DeviceSerial : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.isValid()) << "no pseudo-terminal"; }

    // Loads bytes on the line and waits until the terminal side holds all of them. Events are not
    // processed meanwhile: the port's notifier would take the bytes into the port's own buffer.
    void preload(const QByteArray& bytes) {
        pty.writeToTerminal(bytes);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The count has to match exactly, so the line must hold no unread bytes beforehand;
        // leftovers would keep the loop going for the full 10 s and then fail the assertion.
        while (pty.pendingForTerminal() != bytes.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(pty.pendingForTerminal(), bytes.size());
    }

    // Belongs to the fixture, so it outlives a Device made in a test body and the line stays up
    // until that Device is gone.
    PtyPair pty;
};

TEST_F(DeviceSerial, SendsTheExactCommandTextAndConvertsReplies) {
    auto peer =
        ScriptedPeer::onDescriptor(pty.masterFd(), {
                                                       Step{"smu1 set voltage 1.5"},
                                                       Step{"serial", {"14085D404D2\n"}},
                                                       Step{"smu1 oneshot 1.0", {"[1.000000,0.002500]\n"}},
                                                       Step{"smu1 oneshot 2.0", {""}},
                                                       Step{"smartio set channel 3", {"-1\n"}},
                                                   });
    {
        Device dev(pty.path(), 0);
        dev.word("smu1").word("set").word("voltage").call({1.5}, {.response = false});
        const SerialNumber s = dev.serial();
        EXPECT_EQ(s.board_number, 1234u);
        EXPECT_EQ(s.week, 20u);
        EXPECT_EQ(s.year, 23u);
        EXPECT_EQ(s.model, 2u);
        EXPECT_EQ(s.product, 5u);
        EXPECT_EQ(dev.word("smu1").word("oneshot").call({1.0}), Reply(Matrix{{1.0, 0.0025}}));
        // Nothing comes back: the non-waiting form returns the empty text at once.
        EXPECT_EQ(dev.word("smu1").word("oneshot").call({2.0}, {.response = false}), Reply(QString()));
        EXPECT_EQ(dev.word("smartio").word("set").word("channel").call({3}), Reply(-1.0));
    }
    EXPECT_TRUE(TestSupport::waitFor([&] { return peer->sessionsDone() == 1; }));
    peer->stop();
    EXPECT_EQ(peer->failure(), "");
    // The commands run together because the device sends no line end or separator after them.
    EXPECT_EQ(peer->received(),
              QByteArray("smu1 set voltage 1.5serialsmu1 oneshot 1.0smu1 oneshot 2.0smartio set channel 3"));
}

TEST_F(DeviceSerial, NonWaitingCallReturnsALateReplyRawAndEmptiesTheBuffer) {
    Device dev(pty.path(), 0);
    preload("[1.0,2.0]\n");
    // The reply is already waiting when the command goes out, so this call returns it unconverted,
    // line end included; a converting call would give a matrix.
    EXPECT_EQ(dev.word("smu1").word("set").word("range").call({1}, {.response = false}),
              Reply(QString("[1.0,2.0]\n")));
    EXPECT_EQ(pty.pendingForTerminal(), 0);
    EXPECT_EQ(dev.word("smu1").word("set").word("osr").call({4}, {.response = false}), Reply(QString()));
}

TEST_F(DeviceSerial, BusyOrMissingPortIsASerialPortError) {
    Device first(pty.path(), 0);
    // The first device still holds the port, and a path that does not exist gives the same error
    // type.
    EXPECT_THROW(Device(pty.path(), 0), SerialPortError);
    EXPECT_THROW(Device("/dev/quarvel-no-such-port", 0), SerialPortError);
    first.close();
    // Once closed, the port can be opened again.
    EXPECT_NO_THROW(Device(pty.path(), 0));
}

TEST_F(DeviceSerial, BytesThatAreNotUtf8EndTheReply) {
    Device dev(pty.path(), 0);
    preload("abc\xff\n");
    // The byte 0xff cannot occur in UTF-8. The chunk is refused as a whole, so even the valid abc
    // before it is missing from the result.
    EXPECT_EQ(dev.command("a", true), QString());
    // The bad chunk was taken off the line; nothing is left for the next read.
    EXPECT_EQ(pty.pendingForTerminal(), 0);
    preload("ok\n");
    EXPECT_EQ(dev.command("b", true), QString("ok\n"));
}

TEST_F(DeviceSerial, SilentInstrumentRunsIntoTheFirstByteLimit) {
    Device dev(pty.path(), 0);
    // Nobody writes to the master side, so no first byte can come; the limit is shortened before
    // the call to keep the wait brief.
    dev.connections.front()->first_byte_limit = std::chrono::milliseconds(300);
    EXPECT_THROW(dev.word("smu1").word("oneshot").call({1.0}), SerialPortError);
}

TEST_F(DeviceSerial, OversizedReplyIsASerialPortError) {
    Device dev(pty.path(), 0);
    dev.connections.front()->max_reply_bytes = 1000;
    // 3000 bytes exceed the limit of 1000 yet fit into the terminal's input queue, so preload can
    // see all of them waiting.
    preload(QByteArray(3000, '5'));
    EXPECT_THROW(dev.command("q", true), SerialPortError);
}

} // namespace

namespace {

TEST_F(DeviceSerial, WriteThatCannotCompleteInTimeIsAWriteTimeout) {
    // Nobody reads the line: once the terminal's buffers are full the write stalls.
    Device dev(pty.path(), 0);
    try {
        // 1 << 20 is 1,048,576 bytes, far more than a terminal buffers.
        dev.command(QString(1 << 20, QLatin1Char('x')), false);
        FAIL() << "no error";
    } catch (const SerialWriteTimeoutError& e) {
        EXPECT_STREQ(e.typeName(), "SerialWriteTimeoutError");
    }
}

} // namespace
