// Lifetime runs over TCP: cycles on their due times, and a sensor lid that opens when the second
// pixel is switched on (a loopback peer in front of the simulator answers that channel selection
// with -1).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ModelTestSupport.h"
#include "models/LifeMeasurement.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;

namespace {

TEST(LifeTcpTest, SinglePixelCyclesAtZeroIntervalAndTwiceTheInterval) {
    SimulatorFixture sim;
    startSimulator(sim, Mode::Tcp, quietArgs());
    LifeMeasurement model;
    WorkerRun run(runFunctionOf(model));
    SettingsDict settings = lifetimeSettings(sim.address());
    // 2 s as a fraction of an hour, 1 s as a fraction of a minute.
    settings.set("LIFETIME", "duration", 2.0 / 3600.0);
    settings.set("LIFETIME", "interval", 1.0 / 60.0);
    settings.set("LIFETIME", "hold_v", 3.0);
    settings.set("SYSTEM", "led_i_range", 2);
    settings.set("DEVICE", "pixel_list", QList<int>{6});
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_TRUE(run.result->toBool());
    EXPECT_TRUE(run.messages.isEmpty());

    // Due at 0, 1 and 2 s: the last due time equals the duration and still gets its cycle.
    ASSERT_EQ(run.records.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const CycleRecord cycle = run.records[k].value<CycleRecord>();
        ASSERT_EQ(cycle.keys(), std::vector<int>{6});
        const double time = cycle.at(6).at("time");
        EXPECT_GE(time, double(k)) << k;       // never before its due time
        EXPECT_LT(time, double(k) + 0.5) << k; // and soon after it (10 ms polls)
        EXPECT_GT(cycle.at(6).at("Current"), 0.0);
    }
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count("smu1 oneshot 3.0"), 3);
    EXPECT_EQ(c.count("smartio set direction ppins 0 0") - 1, 2); // holder check, pixel switch-on, switch-off
    EXPECT_EQ(c.count("smu1 set enabled False"), 1);
}

TEST(LifeTcpTest, LidOpenAtTheSecondPixelEndsTheRunWithTheWarningAndSwitchesOff) {
    SimulatorFixture sim;
    startSimulator(sim, Mode::Tcp, quietArgs());
    ReplyOverrideProxy proxy(sim.ip(), "smartio set channel", 2, "-1\n");
    ASSERT_TRUE(proxy.start());
    LifeMeasurement model;
    WorkerRun run(runFunctionOf(model));
    SettingsDict settings = lifetimeSettings(proxy.address());
    settings.set("LIFETIME", "duration", 1.0);
    settings.set("LIFETIME", "interval", 1.0);
    settings.set("DEVICE", "pixel_list", QList<int>{6, 7});
    ASSERT_TRUE(run.run(settings));
    EXPECT_EQ(proxy.overridden(), 1);

    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->error_type, "LidOpenWarning");
    EXPECT_EQ(run.error->error_value, "Warning: sensor lid open.");
    EXPECT_FALSE(run.result.has_value());
    EXPECT_TRUE(run.records.isEmpty()); // the cycle is not reported
    EXPECT_EQ(run.messages, QStringList{"Measurement cycle 1"});
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count("smu1 oneshot 1.0"), 1); // pixel 6 was measured
    // Pixel 7's relay, then the refused selection, then the switch-off on the way out.
    const int off = c.indexOf("smu1 set voltage 0");
    ASSERT_GT(off, 0);
    EXPECT_EQ(c[off - 1], "smartio set value pin 6 True");
    EXPECT_EQ(c[off + 1], "smu1 set enabled False");
    EXPECT_EQ(c.size() - off, 41); // the whole sequence
}

TEST(LifeTcpTest, SinglePixelComplianceMidRunStopsWithItsMessageAndSwitchesOff) {
    // Resistor pixel 3 draws 50 mA at 1 V: the start-range search stays on range 1 with one error
    // query. The range adjustment after the first point finds the channel tripped (the relay
    // answers its error query so): a step up from range 1 is compliance.
    QTemporaryDir dir;
    SimulatorFixture sim;
    startSimulator(sim, Mode::Tcp, quietArgs() + QStringList{"--config", writeResistorConfig(dir.path())});
    ReplyOverrideProxy proxy(sim.ip(), "smu1 get error", 2, QByteArray("true\0", 5));
    ASSERT_TRUE(proxy.start());
    LifeMeasurement model;
    WorkerRun run(runFunctionOf(model));
    SettingsDict settings = lifetimeSettings(proxy.address());
    settings.set("LIFETIME", "duration", 1.0);
    settings.set("LIFETIME", "interval", 1.0);
    settings.set("LIFETIME", "hold_v", 1.0);
    settings.set("DEVICE", "pixel_list", QList<int>{3});
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_EQ(proxy.overridden(), 1);

    EXPECT_EQ(run.messages, QStringList{"Current compliance reached, stopping measurement"});
    ASSERT_TRUE(run.result.has_value());
    EXPECT_FALSE(run.result->toBool());
    EXPECT_TRUE(run.records.isEmpty()); // the cycle that found compliance is not reported
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count("smu1 oneshot 1.0"), 2); // the search's and the first point's
    const int off = c.indexOf("smu1 set voltage 0");
    ASSERT_GT(off, indexOf(c, "smartio get white"));
    EXPECT_EQ(c.size() - off, 41);
    EXPECT_EQ(c.count("smu1 set enabled False"), 1);
}

} // namespace
