// The time-left figures against real runs on the simulated test system: the command counts they
// are built on match the sequences the models send, and the predicted end of a run comes true.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "ModelTestSupport.h"
#include "common/Records.h"
#include "models/EngineTimings.h"
#include "models/IVLMeasurement.h"
#include "models/LifeMeasurement.h"
#include "models/LifetimeEstimate.h"
#include "models/SweepEstimate.h"

using namespace ModelTest;
using namespace EngineTimings;
using Mode = SimulatorFixture::Mode;

namespace {

int commandCount(const SimulatorFixture& sim) {
    return int(sim.commands().size());
}

TEST(EstimateRun, CommandCountsMatchWhatTheModelsSend) {
    // Fixed range, so no range search whose length depends on the pixel.
    struct Case {
        const char* name;
        bool light;
        int points;
    } cases[] = {{"dark", false, 3}, {"light", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorFixture sim;
        startSimulator(sim, Mode::Serial, quietArgs());
        IVLMeasurement model;
        WorkerRun run{runFunctionOf(model)};
        SettingsDict s = characterisationSettings(sim.address());
        s.set("SYSTEM", "led_i_range", 2);
        s.set("IVL", "meas_light", c.light ? 1 : 0);
        s.set("IVL", "end_v", 0.5 * (c.points - 1));
        s.set("IVL", "inc_v", 0.5);
        s.set("DEVICE", "pixel_list", QList<int>{7});
        ASSERT_TRUE(run.run(s));
        ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
        Cost expected = kPixelStart + kSweepPoint * c.points + kSwitchOff;
        if (c.light)
            expected = expected + kLightSensorSetUp + kLightReading * c.points;
        ASSERT_TRUE(sim.waitForCommands(expected.commands)) << logText(sim);
        EXPECT_EQ(commandCount(sim), expected.commands) << logText(sim);
    }

    // A lifetime run of duration 0 prepares the channel and its one pixel (the fixed range set by
    // the switch-on and again as the start range), then switches off.
    SimulatorFixture sim;
    startSimulator(sim, Mode::Serial, quietArgs());
    LifeMeasurement model;
    WorkerRun run{runFunctionOf(model)};
    SettingsDict s = lifetimeSettings(sim.address());
    s.set("SYSTEM", "led_i_range", 2);
    s.set("LIFETIME", "duration", 0.0);
    s.set("DEVICE", "pixel_list", QList<int>{7});
    ASSERT_TRUE(run.run(s));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    const Cost expected = kChannelStart + kPixelOn + kSetting * 2 + kSwitchOff;
    ASSERT_TRUE(sim.waitForCommands(expected.commands)) << logText(sim);
    EXPECT_EQ(commandCount(sim), expected.commands) << logText(sim);
}

// Within 10 % of the real duration of the whole run.
void expectClose(double predictedEnd, double realEnd, const char* when) {
    EXPECT_NEAR(predictedEnd, realEnd, 0.10 * realEnd) << when;
}

TEST(EstimateRun, SweepEndsWhenPredicted) {
    SimulatorFixture sim;
    startSimulator(sim, Mode::Serial, {});
    IVLMeasurement model;
    WorkerRun run{runFunctionOf(model)};
    // Two light-emitting pixels, automatic ranging, 0 to 3 V by 0.2 V with a 0.1 s settle time.
    SettingsDict s = characterisationSettings(sim.address());
    s.set("IVL", "end_v", 3.0);
    s.set("IVL", "inc_v", 0.2);
    s.set("IVL", "settle_time", 0.1);
    s.set("DEVICE", "pixel_list", QList<int>{6, 7});

    SweepEstimate estimate(s);
    ASSERT_TRUE(estimate.valid());
    QElapsedTimer clock;
    // Predicted end of the run, as known at each event of the run.
    struct Prediction {
        QString event;
        double end;
    };
    QList<Prediction> predictions;
    double realEnd = 0;
    run.onEvent = [&](const QString& event) {
        const double now = clock.nsecsElapsed() / 1e9;
        if (event.startsWith("next:"))
            estimate.pixelStarted(now);
        else if (event == "measdata")
            estimate.pointMeasured(int(run.records.last().value<PixelRecord>().value("voltage").size()), now);
        else if (event == "result")
            realEnd = now;
        else
            return;
        predictions << Prediction{event, now + estimate.remaining(now)};
    };
    const double before = estimate.remaining(0);
    clock.start();
    ASSERT_TRUE(run.run(s));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    ASSERT_GT(realEnd, 0);
    ASSERT_EQ(run.records.size(), 2 * 16);

    // From the waits alone, before anything was measured, the run cannot end sooner: the link's own
    // time per operation is not known yet.
    EXPECT_LE(before, realEnd);
    // Once a time per point has been measured (from the second point on), all the way through.
    ASSERT_EQ(predictions.at(2).event, "measdata");
    double worst = 0;
    for (const Prediction& p : predictions.mid(3)) {
        expectClose(p.end, realEnd, qPrintable(p.event));
        worst = std::max(worst, std::abs(p.end - realEnd) / realEnd);
    }
    std::printf("sweep: real %.3f s, predicted %.3f s before the run, %.3f s after the first point\n",
                realEnd, before, predictions.at(2).end);
    std::printf("figures: per point %.3f s, lead-in %.3f s, switch-off %.3f s; worst miss %.1f %%\n",
                estimate.perPoint(), estimate.leadIn(), estimate.switchOff(), 100 * worst);
}

TEST(EstimateRun, LifetimeEndsWhenPredicted) {
    SimulatorFixture sim;
    startSimulator(sim, Mode::Serial, {});
    LifeMeasurement model;
    WorkerRun run{runFunctionOf(model)};
    // One pixel for 6 s, a cycle every 2 s.
    SettingsDict s = lifetimeSettings(sim.address());
    s.set("LIFETIME", "duration", 6.0 / 3600);
    s.set("LIFETIME", "interval", 2.0 / 60);
    s.set("LIFETIME", "hold_v", 3.0);
    s.set("DEVICE", "pixel_list", QList<int>{7});

    LifetimeEstimate estimate(s);
    ASSERT_TRUE(estimate.valid());
    EXPECT_EQ(estimate.totalCycles(), 4);
    QElapsedTimer clock;
    QList<double> predictions;
    double realEnd = 0;
    run.onEvent = [&](const QString& event) {
        const double now = clock.nsecsElapsed() / 1e9;
        if (event == "measdata") {
            const CycleRecord cycle = run.records.last().value<CycleRecord>();
            estimate.cycleMeasured(now, cycle.begin()->second.value("time"));
            predictions << estimate.expectedEnd();
        } else if (event == "result") {
            realEnd = now;
        }
    };
    const double before = estimate.expectedEnd();
    clock.start();
    ASSERT_TRUE(run.run(s));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    ASSERT_EQ(predictions.size(), 4);
    expectClose(before, realEnd, "before the run");
    for (double end : predictions)
        expectClose(end, realEnd, "after a cycle");
    std::printf("lifetime: real %.3f s, predicted %.3f s before the run, %.3f s after the first cycle\n",
                realEnd, before, predictions.first());
}

} // namespace
