// Lifetime runs over TCP: cycles on their due times, and a sensor lid that opens when the second
// pixel is switched on (a loopback peer in front of the simulator answers that channel selection
// with -1).
#include <gtest/gtest.h>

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

TEST(LifeTcpTest, LidOpenAtTheSecondPixelEndsTheRunWithoutSwitchOff) {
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
    EXPECT_EQ(indexOf(c, "smu1 set enabled False"), -1); // the output stays enabled
    EXPECT_EQ(c.count("smu1 oneshot 1.0"), 1);           // pixel 6 was measured
    EXPECT_EQ(c.last(), "smartio set value pin 6 True"); // pixel 7's relay, then the refused selection
}

} // namespace
