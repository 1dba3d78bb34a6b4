// Characterisation runs over TCP: a hysteresis sweep, and a device holder that disappears at the
// second pixel (a loopback peer in front of the simulator answers that holder check with 0).
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "common/TextForm.h"
#include "models/IVLMeasurement.h"
#include "models/VoltageList.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;

namespace {

TEST(IVLTcpTest, HysteresisSweepOfTwentyOnePoints) {
    SimulatorFixture sim;
    startSimulator(sim, Mode::Tcp, quietArgs());
    IVLMeasurement model;
    WorkerRun run(runFunctionOf(model));
    SettingsDict settings = characterisationSettings(sim.address());
    settings.set("SYSTEM", "led_i_range", 2);
    settings.set("IVL", "meas_light", 0);
    settings.set("IVL", "hysteresis", 1);
    settings.set("DEVICE", "pixel_list", QList<int>{6});
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);

    // 0 to 1.0 and back to 0: 21 points, the turning point once, each reported.
    QVector<double> expected = voltageList(0.0, 1.0, 0.1);
    for (int i = expected.size() - 2; i >= 0; --i)
        expected << expected[i];
    ASSERT_EQ(expected.size(), 21);
    ASSERT_EQ(run.records.size(), 21);
    const PixelRecord record = run.result->value<ResultsByPixel>().at(6);
    ASSERT_EQ(record.at("voltage").size(), 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_NEAR(record.at("voltage")[i], expected[i], 1e-6) << i;

    // Every point: the setting one-shot and the reading one-shot, with the exact text forms.
    QStringList sent;
    for (const QString& c : sim.commands())
        if (c.startsWith("smu1 oneshot "))
            sent << c.mid(13);
    QStringList wanted;
    for (double v : expected)
        wanted << QString::fromStdString(TextForm::formatDouble(v))
               << QString::fromStdString(TextForm::formatDouble(v));
    EXPECT_EQ(sent, wanted);
    EXPECT_TRUE(sent.contains("0.30000000000000004"));
    // Each point has a connection of its own.
    int opened = 0;
    for (const SimLogEntry& e : sim.log())
        opened += e.kind == "open" ? 1 : 0;
    EXPECT_EQ(opened, 1 + 21 + 1); // initialisation, points, switch-off
}

TEST(IVLTcpTest, HolderMissingAtTheSecondPixel) {
    SimulatorFixture sim;
    startSimulator(sim, Mode::Tcp, quietArgs());
    ReplyOverrideProxy proxy(sim.ip(), "smartio get value pin 15", 2, "0\n");
    ASSERT_TRUE(proxy.start());
    IVLMeasurement model;
    WorkerRun run(runFunctionOf(model));
    SettingsDict settings = characterisationSettings(proxy.address());
    settings.set("SYSTEM", "led_i_range", 2);
    settings.set("IVL", "meas_light", 0);
    settings.set("IVL", "end_v", 0.05); // one step past the end: 0 and 0.1
    settings.set("DEVICE", "pixel_list", QList<int>{6, 7});
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_EQ(proxy.overridden(), 1);

    EXPECT_EQ(run.nexts, (QStringList{"6", "7"}));
    // Up to 0.1 V the pixel draws nothing the 20 mA range resolves.
    EXPECT_EQ(run.messages, (QStringList{"Measuring pixel 6", "Pixel 6 draws no current: check its contact",
                                         "No device holder detected."}));
    const ResultsByPixel result = run.result->value<ResultsByPixel>();
    ASSERT_EQ(result.keys(), std::vector<int>{6});
    EXPECT_EQ(result.at(6).at("voltage").size(), 2);
    // The second pixel's initialisation stops at the check, having set the start voltage; the
    // switch-off runs again on the way out, so nothing is left driven.
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count("smu1 set enabled False"), 2);
    // (The relay answered the second check itself, so the simulator saw only its direction writes.)
    const int check = c.lastIndexOf("smartio set direction ppins 1 1");
    EXPECT_EQ(c.mid(check + 1, 3), (QStringList{"smartio set direction ppins 0 0",
                                                "smartio set direction ppins 1 0", "smu1 set voltage 0"}));
    EXPECT_EQ(c.count("smu1 set enabled 1"), 1); // no output for pixel 7
}

} // namespace
