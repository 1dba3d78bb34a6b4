// The board operations against the simulated test system, over TCP and over its pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SimulatorFixture.h"
#include "common/Errors.h"
#include "util/Smartboardv2.h"
#include "util/SmuCommands.h"

using quellith::Device;
using quellith::Reply;
using Mode = SimulatorFixture::Mode;

namespace {

class Smartboardv2Sim : public ::testing::TestWithParam<Mode> {
protected:
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(sim.start(SimulatorFixture::Options{GetParam(), false, args}))
            << sim.lastError().toStdString();
    }
    // Commands the simulator logged from mark on, once it has logged n of them.
    QStringList logged(int mark, int n) {
        EXPECT_TRUE(sim.waitForCommands(n, mark));
        return sim.commands(mark);
    }
    SimulatorFixture sim;
};

TEST_P(Smartboardv2Sim, ResetSequence) {
    start();
    QStringList expected{"smartio set direction ppins 0 0", "smartio set direction ppins 1 0"};
    for (int pin = 0; pin < 12; ++pin)
        expected << QStringLiteral("smartio set value pin %1 False").arg(pin);
    expected << "smartio set value pin 13 0";
    const int mark = sim.mark();
    {
        Device device(sim.address(), sim.port());
        EXPECT_TRUE(Initialise(device));
    }
    EXPECT_EQ(logged(mark, static_cast<int>(expected.size())), expected);
}

TEST_P(Smartboardv2Sim, PixelAndLuxSensorPins) {
    start();
    const int mark = sim.mark();
    {
        Device device(sim.address(), sim.port());
        EXPECT_TRUE(Pixel(device, 12, true));
        EXPECT_TRUE(Pixel(device, 1, false));
        EXPECT_TRUE(LuxSensor(device, false));
        EXPECT_TRUE(LuxSensor(device, true));
    }
    EXPECT_EQ(logged(mark, 4),
              QStringList({"smartio set value pin 11 True", "smartio set value pin 0 False",
                           "smartio set value pin 14 True", "smartio set value pin 14 False"}));
}

TEST_P(Smartboardv2Sim, LidOpenWarningWithNoFurtherSensorCommand) {
    start({"--lid-open"});
    const int mark = sim.mark();
    {
        Device device(sim.address(), sim.port());
        EXPECT_THROW(initLuxPixel(device, 3, 1, 7), LidOpenWarning);
        // A later command shows the log is complete up to here.
        device.word("smu1").word("set").word("osr").call({1}, {.response = false});
    }
    EXPECT_EQ(logged(mark, 2), QStringList({"smartio set channel 3", "smu1 set osr 1"}));
}

TEST_P(Smartboardv2Sim, ClosedLidPreparesTheSensor) {
    start();
    const int mark = sim.mark();
    {
        Device device(sim.address(), sim.port());
        EXPECT_TRUE(initLuxPixel(device, LUX_MAP.at(7).channel, LUX_MAP.at(7).lux_sensor, 4));
    }
    EXPECT_EQ(logged(mark, 4), QStringList({"smartio set channel 3", "smartio set luxenable 1 1",
                                            "smartio initlux 1", "smartio set luxres 1 4"}));
}

TEST_P(Smartboardv2Sim, RiserLineAndRiserId) {
    const struct {
        QStringList args;
        double line;
        int riser;
    } cases[] = {{{}, 1.0, 70}, {{"--no-holder", "--riser", "0"}, 0.0, 0}, {{"--riser", "65"}, 1.0, 65}};
    for (const auto& c : cases) {
        start(c.args);
        Device device(sim.address(), sim.port());
        EXPECT_EQ(getRiserConnected(device), Reply(c.line)) << c.args.join(' ').toStdString();
        EXPECT_EQ(getRiserType(device), c.riser) << c.args.join(' ').toStdString();
        device.close();
        sim.stop();
    }
}

// Every pin, direction and channel setting is followed by its 50 ms pause, timed from the
// simulator's own command log: the instrument never sees two of them closer together.
TEST_P(Smartboardv2Sim, EverySettingIsFollowedByItsPause) {
    start();
    QStringList expected{"smartio set direction ppins 0 0", "smartio set direction ppins 1 0"};
    for (int pin = 0; pin < 12; ++pin)
        expected << QStringLiteral("smartio set value pin %1 False").arg(pin);
    expected << "smartio set value pin 13 0"
             << "smartio set value pin 3 True"
             << "smartio set value pin 14 True"
             << "smu1 set range 2"
             << "smu1 set osr 6"
             << "smu1 set voltage 1.5"
             << "smu1 set enabled 1"
             << "smu1 set enabled False"
             << "smartio set direction ppins 0 1"
             << "smartio set direction ppins 1 1"
             << "smartio get value pin 15";
    const int mark = sim.mark();
    {
        Device device(sim.address(), sim.port());
        Initialise(device);
        Pixel(device, 4, true);
        LuxSensor(device, false);
        SetRange(device, "smu1", 2);
        SetOsr(device, "smu1", 6);
        SetVoltage(device, "smu1", 1.5);
        EnableOutput(device, "smu1");
        DisableOutput(device, "smu1");
        getRiserConnected(device);
    }
    ASSERT_TRUE(sim.waitForCommands(int(expected.size()) + 2, mark));
    QList<SimLogEntry> commands;
    for (const SimLogEntry& entry : sim.log().mid(mark))
        if (entry.kind == "cmd")
            commands << entry;
    QStringList texts;
    for (const SimLogEntry& entry : commands)
        texts << entry.text;
    ASSERT_EQ(texts.mid(0, expected.size()), expected);
    // Each of these commands is a setting; the one after it may come no sooner than the pause.
    // The log's stamps carry the simulator's own reading delay, which on a loaded machine reaches
    // a few tens of milliseconds for a single command; one late stamp shortens one gap and
    // lengthens the next. So each gap is held to a floor far above a missing pause (a millisecond
    // or two on the pseudo-terminal), the median gap to the pause, and the whole run to all of it.
    const int last = int(expected.size()) - 1;
    std::vector<qint64> gaps;
    for (int i = 0; i < last; ++i) {
        gaps.push_back(commands[i].time.msecsTo(commands[i + 1].time));
        EXPECT_GE(gaps.back(), 20) << texts[i].toStdString() << " -> " << texts[i + 1].toStdString();
    }
    std::vector<qint64> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_GE(sorted[sorted.size() / 2], 48);
    EXPECT_GE(commands[0].time.msecsTo(commands[last].time), last * 50 - 25);
    RecordProperty("shortest_gap_ms", int(sorted.front()));
    RecordProperty("median_gap_ms", int(sorted[sorted.size() / 2]));
}

INSTANTIATE_TEST_SUITE_P(Transports, Smartboardv2Sim, ::testing::Values(Mode::Tcp, Mode::Serial),
                         [](const auto& info) { return info.param == Mode::Tcp ? "Tcp" : "Serial"; });

} // namespace
