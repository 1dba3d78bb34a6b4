/*
 * Checks the exact bytes the board operations write and how they read replies, against a scripted
 * peer that plays the instrument. Most tests list the expected commands with their replies, pass
 * them to exchange() with the operation to run, and compare what the peer received. Commands carry
 * no terminator, so the expected bytes are the commands joined end to end. Two tests set up the
 * peer themselves, to close the line partway and see which errors are absorbed and which are
 * thrown.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PtyPair.h"
#include "ScriptedPeer.h"
#include "TestSupport.h"
#include "common/Errors.h"
#include "util/Smartboardv2.h"

using linktest::PtyPair;
using linktest::ScriptedPeer;
using linktest::Session;
using linktest::Step;
using quellith::Device;
using quellith::Reply;

namespace {

// The address lies in the loopback range, so the traffic stays on this machine.
const QString kHost = QStringLiteral("127.0.0.43");

// Runs body against a scripted instrument on TCP and returns every byte the instrument received,
// once the handle has been closed.
QByteArray exchange(const Session& session, const std::function<void(Device&)>& body) {
    auto peer = ScriptedPeer::tcp(kHost, {session});
    EXPECT_NE(peer, nullptr);
    if (!peer)
        return {};
    {
        Device device(kHost, peer->port());
        body(device);
    }
    // The device went out of scope above, which ends the session. Reading received() before the
    // peer has seen that end could miss bytes still on their way.
    EXPECT_TRUE(TestSupport::waitFor([&] { return peer->sessionsClosed() == 1; }));
    peer->stop();
    EXPECT_EQ(peer->failure(), "");
    return peer->received();
}

// Builds a script whose steps have no reply, for operations that write without waiting for an
// answer.
Session silentSteps(const QStringList& commands) {
    Session session;
    for (const QString& command : commands)
        session.append(Step{command.toUtf8()});
    return session;
}

// Fifteen commands in a fixed order: two directions, pins 0 to 11, then pin 13.
TEST(Smartboardv2, ResetWritesDirectionsThenPixelsOffInOrderThenSmuSwitch) {
    QStringList expected{"smartio set direction ppins 0 0", "smartio set direction ppins 1 0"};
    for (int pin = 0; pin < 12; ++pin)
        expected << QStringLiteral("smartio set value pin %1 False").arg(pin);
    expected << "smartio set value pin 13 0";
    bool result = false;
    const QByteArray received = exchange(silentSteps(expected), [&](Device& d) { result = Initialise(d); });
    EXPECT_TRUE(result);
    EXPECT_EQ(received, expected.join("").toUtf8());
}

// Pixels count from 1 and pins from 0, so pixel 12 is pin 11. The lux sensor line is inverted:
// switching it off writes True. The SMU switch takes a number where the other pins take True or
// False.
TEST(Smartboardv2, PinMappingOfTheWriteOperations) {
    const struct {
        const char* name;
        std::function<bool(Device&)> operation;
        const char* command;
    } cases[] = {
        {"pixel 1 on", [](Device& d) { return Pixel(d, 1, true); }, "smartio set value pin 0 True"},
        {"pixel 12 off", [](Device& d) { return Pixel(d, 12, false); }, "smartio set value pin 11 False"},
        {"lux sensor off", [](Device& d) { return LuxSensor(d, false); }, "smartio set value pin 14 True"},
        {"lux sensor on", [](Device& d) { return LuxSensor(d, true); }, "smartio set value pin 14 False"},
        {"external BNC", [](Device& d) { return ExternalBNC(d, true); }, "smartio set value pin 12 True"},
        {"SMU 2", [](Device& d) { return SwitchSMU(d, 1); }, "smartio set value pin 13 1"},
    };
    for (const auto& c : cases) {
        bool result = false;
        const QByteArray received =
            exchange(silentSteps({c.command}), [&](Device& d) { result = c.operation(d); });
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(received, QByteArray(c.command)) << c.name;
    }
}

// The list {5, 1, 10} becomes pins 4, 0 and 9 as given, without sorting.
TEST(Smartboardv2, PixelMultipleWritesInListOrder) {
    const QByteArray received =
        exchange(silentSteps({"smartio set value pin 4 True", "smartio set value pin 0 True",
                              "smartio set value pin 9 True"}),
                 [](Device& d) {
                     EXPECT_TRUE(PixelMultiple(d, {5, 1, 10}, true));
                 });
    EXPECT_EQ(received,
              "smartio set value pin 4 Truesmartio set value pin 0 Truesmartio set value pin 9 True");
}

// A reply of -1 to the channel command means the lid is open. The received bytes end with that
// command, which shows that the throw came before any sensor was enabled.
TEST(Smartboardv2, LidOpenStopsTheSensorPreparation) {
    const QByteArray received = exchange({Step{"smartio set channel 2", {"-1\n"}}}, [](Device& d) {
        try {
            initLuxPixel(d, 2, 1, 7);
            ADD_FAILURE() << "no warning";
        } catch (const LidOpenWarning& warning) {
            EXPECT_STREQ(warning.what(), "Warning: sensor lid open.");
        }
    });
    EXPECT_EQ(received, "smartio set channel 2");
}

// Both 0 and 1 count as a closed lid. The arguments 5, 0 and 4 go to the channel, the sensor
// number in the three lux commands, and the luxres value.
TEST(Smartboardv2, ClosedLidPreparesTheSensorInOrder) {
    for (const char* channelReply : {"0\n", "1\n"}) {
        const QByteArray received = exchange(
            {Step{"smartio set channel 5", {channelReply}}, Step{"smartio set luxenable 0 1", {"0\n"}},
             Step{"smartio initlux 0", {"ok\n"}}, Step{"smartio set luxres 0 4", {"4\n"}}},
            [](Device& d) { EXPECT_TRUE(initLuxPixel(d, 5, 0, 4)); });
        EXPECT_EQ(received,
                  "smartio set channel 5smartio set luxenable 0 1smartio initlux 0smartio set luxres 0 4");
    }
}

// Both ppins groups are switched to 1 for the read and back to 0 afterwards, whichever value the
// line has. A reply of "1\n" becomes the number 1.0.
TEST(Smartboardv2, RiserLineIsReadWithDirectionOneAndRestored) {
    for (const char* reply : {"0\n", "1\n"}) {
        Reply result;
        const QByteArray received =
            exchange({Step{"smartio set direction ppins 0 1"}, Step{"smartio set direction ppins 1 1"},
                      Step{"smartio get value pin 15", {reply}}, Step{"smartio set direction ppins 0 0"},
                      Step{"smartio set direction ppins 1 0"}},
                     [&](Device& d) { result = getRiserConnected(d); });
        EXPECT_EQ(result, Reply(QString(reply).trimmed().toDouble())) << reply;
        EXPECT_EQ(received,
                  "smartio set direction ppins 0 1smartio set direction ppins 1 1smartio get value pin 15"
                  "smartio set direction ppins 0 0smartio set direction ppins 1 0");
    }
}

// An awaited reply is never empty on the wire (the read waits for a first byte); "[]" plus a line
// end is how an instrument answers with nothing, and it converts to the empty text.
TEST(Smartboardv2, RiserTypeFromTheFirstElement) {
    const struct {
        QByteArray reply;
        int id;
    } cases[] = {{"[]\n", 0}, {"[70]\n", 70}, {"[65;1]\n", 65}, {"[0]\n", 0}};
    for (const auto& c : cases) {
        // Starts at -1, which no case expects, so a call that never assigned it can't pass for an
        // id of 0.
        int id = -1;
        exchange({Step{"smartio get rbid", {c.reply}}}, [&](Device& d) { id = getRiserType(d); });
        EXPECT_EQ(id, c.id) << c.reply.constData();
    }
    // A number without brackets, a bare word and a list split by a comma instead of a semicolon:
    // none converts, and each throws rather than falling back to 0.
    for (const QByteArray& reply : {QByteArray("70\n"), QByteArray("none"), QByteArray("[1,2]\n")}) {
        exchange({Step{"smartio get rbid", {reply}}},
                 [&](Device& d) { EXPECT_THROW(getRiserType(d), ConversionError) << reply.constData(); });
    }
}

TEST(Smartboardv2, SerialPortErrorInTheMiddleOfPixelMultipleLeavesTheRestUnwritten) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    // The instrument takes pixels 1 and 2, then its line goes away.
    auto peer = ScriptedPeer::onDescriptor(pty.releaseMaster(),
                                           {Step{"smartio set value pin 0 True"},
                                            Step{"smartio set value pin 1 True", {}, 0, Step::Then::Close}},
                                           true);
    // With a pseudo-terminal path as the address and port 0, the device talks over a serial line
    // instead of TCP.
    Device device(pty.path(), 0);
    EXPECT_FALSE(PixelMultiple(device, {1, 2, 3, 4}, true));
    EXPECT_TRUE(device.current_selection.isEmpty());
    peer->stop();
    EXPECT_EQ(peer->failure(), "");
    EXPECT_EQ(peer->received(), "smartio set value pin 0 Truesmartio set value pin 1 True");
    // The write operations absorb serial-port errors; the riser queries answer 0.
    EXPECT_FALSE(Pixel(device, 3, true));
    EXPECT_FALSE(Initialise(device));
    EXPECT_EQ(getRiserConnected(device), Reply(0.0));
    EXPECT_EQ(getRiserType(device), 0);
}

// A lost TCP connection is thrown to the caller, unlike the serial errors that the write
// operations turn into false.
TEST(Smartboardv2, ErrorsOfOtherKindsReachTheCaller) {
    auto peer = ScriptedPeer::tcp(kHost, {{Step{"smartio set value pin 0 True", {}, 0, Step::Then::Close}}});
    ASSERT_NE(peer, nullptr);
    Device device(kHost, peer->port());
    EXPECT_TRUE(Pixel(device, 1, true));
    // The second write must meet a connection that is already closed. Without this wait it could
    // go out before the close and succeed.
    ASSERT_TRUE(TestSupport::waitFor([&] { return peer->sessionsClosed() == 1; }));
    EXPECT_THROW(Pixel(device, 2, true), ConnectionError);
}

// Neighbouring pixels share a channel, and odd pixels use sensor 1, even ones sensor 0. For pixel
// 7 the channel is (7 - 1) / 2 = 3 and the sensor 7 % 2 = 1. The running counter also checks that
// the keys go from 1 to 12 without a gap.
TEST(Smartboardv2, WiringTable) {
    ASSERT_EQ(LUX_MAP.size(), 12u);
    int expectedPixel = 1;
    for (const auto& [pixel, sensor] : LUX_MAP) {
        EXPECT_EQ(pixel, expectedPixel++);
        EXPECT_EQ(sensor.channel, (pixel - 1) / 2);
        EXPECT_EQ(sensor.lux_sensor, pixel % 2);
    }
    EXPECT_EQ(SB_PINS.EXTERNAL, 12);
    EXPECT_EQ(SB_PINS.SMU_SWITCH, 13);
    EXPECT_EQ(SB_PINS.LUX_SENSOR, 14);
    EXPECT_EQ(SB_PINS.RISER_CONNECTED, 15);
}

} // namespace
