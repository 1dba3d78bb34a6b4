// The board operations against the simulated test system, over TCP and over its pseudo-terminal.
#include <gtest/gtest.h>

#include "SimulatorFixture.h"
#include "common/Errors.h"
#include "util/Smartboardv2.h"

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

INSTANTIATE_TEST_SUITE_P(Transports, Smartboardv2Sim, ::testing::Values(Mode::Tcp, Mode::Serial),
                         [](const auto& info) { return info.param == Mode::Tcp ? "Tcp" : "Serial"; });

} // namespace
