// Current ranging and compliance, and single points, against the simulated test system on a
// pseudo-terminal. The simulator's pixels 1 to 5 are plain resistors here, so every current is
// known: the tests check the range reached, the compliance result and the exact commands sent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QTemporaryDir>

#include "ModelTestSupport.h"
#include "common/Errors.h"
#include "models/IVLMeasurement.h"
#include "models/LifeMeasurement.h"
#include "quellith/Device.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;

namespace {

class RangingTest : public ::testing::Test {
protected:
    void startSim(const QStringList& extra = {}) {
        ASSERT_TRUE(dir.isValid());
        startSimulator(sim, Mode::Serial,
                       quietArgs() + QStringList{"--config", writeResistorConfig(dir.path())} + extra);
    }

    // Output on at `volts` with one pixel's relay closed, as a run leaves them before its points.
    void drive(int pixel, double volts, int range = 1) {
        // These commands get no reply: the log is the only way to know they have been carried out,
        // so wait for them there before a caller takes its mark.
        const int before = sim.mark();
        quellith::Device device(sim.address(), sim.port());
        auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        device.word("smu1").word("set").word("range").call({range}, {.response = false});
        settle();
        device.word("smu1").word("set").word("voltage").call({volts}, {.response = false});
        settle();
        device.word("smartio").word("set").word("value").word("pin").call({pixel - 1, true},
                                                                          {.response = false});
        settle();
        device.word("smu1").word("set").word("enabled").call({1}, {.response = false});
        settle();
        ASSERT_TRUE(sim.waitForLog([before](const QList<SimLogEntry>& log) {
            for (int i = before; i < log.size(); ++i)
                if (log[i].kind == "cmd" && log[i].text == "smu1 set enabled 1")
                    return true;
            return false;
        }));
    }

    // Opens the pixel's relay again, so the next case starts with no pixel on the channel.
    void release(int pixel) {
        quellith::Device(sim.address(), sim.port())
            .word("smartio")
            .word("set")
            .word("value")
            .word("pin")
            .call({pixel - 1, false}, {.response = false});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // An IVL model whose settings point at the simulator: start voltage 1 V, the given range box
    // index (0: automatic).
    void configure(IVLMeasurement& model, int rangeIndex, double start = 1.0, int inverted = 0) {
        SettingsDict settings = characterisationSettings(sim.address());
        settings.set("SYSTEM", "led_i_range", rangeIndex);
        settings.set("IVL", "start_v", start);
        settings.set("IVL", "end_v", start + 1.0);
        settings.set("IVL", "meas_light", 0);
        settings.set("DEVICE", "inverted", inverted);
        ASSERT_FALSE(model.updateSettings(settings).has_value());
    }

    QStringList commandsSince(int mark) {
        // Every command of these operations waits for its reply or its pause, so the log is complete.
        return sim.commands(mark);
    }

    QTemporaryDir dir;
    SimulatorFixture sim;
};

TEST_F(RangingTest, StartRangeSearchStepsDownUntilTheCurrentFits) {
    startSim();
    struct Case {
        int pixel;
        int expectedRange;
        QStringList expectedCommands;
    };
    const QStringList prologue{"smu1 set range 1", "smu1 set voltage 1.0", "smu1 get error",
                               "smu1 oneshot 1.0"};
    const QStringList stepTo2{"smu1 get error", "smu1 set range 2", "smu1 oneshot 1.0"};
    const QStringList stepTo3{"smu1 get error", "smu1 set range 3", "smu1 oneshot 1.0"};
    const QStringList stepTo4{"smu1 get error", "smu1 set range 4", "smu1 oneshot 1.0"};
    const QStringList stepTo5{"smu1 get error", "smu1 set range 5", "smu1 oneshot 1.0"};
    const std::vector<Case> cases{
        {1, 3, prologue + stepTo2 + stepTo3},                     // 0.5 mA: not below 100 uA on range 3
        {2, 5, prologue + stepTo2 + stepTo3 + stepTo4 + stepTo5}, // 5 uA: down to the smallest range
    };
    for (const Case& c : cases) {
        IVLMeasurement model;
        configure(model, 0);
        drive(c.pixel, 1.0);
        const int mark = sim.mark();
        EXPECT_FALSE(model.resetRangeLED()) << "pixel " << c.pixel;
        EXPECT_EQ(model.led_i_range, c.expectedRange) << "pixel " << c.pixel;
        EXPECT_EQ(commandsSince(mark), c.expectedCommands) << "pixel " << c.pixel;
        release(c.pixel);
    }
}

TEST_F(RangingTest, AutoRangeStepsStrictlyAboveTheUpLimitAndBelowTheDownLimit) {
    startSim(); // output off: the error flag reads clear
    struct Case {
        int range;
        double current;
        int expectedRange;
        bool expectedCompliance;
        QStringList expectedCommands;
    };
    const std::vector<Case> cases{
        {3, 1.6e-3, 2, false, {"smu1 get error", "smu1 set range 2"}},
        {3, -1.6e-3, 2, false, {"smu1 get error", "smu1 set range 2"}}, // judged by magnitude
        {3, 1.5e-3, 3, false, {"smu1 get error"}},                      // exactly the up limit: stays
        {3, 0.09e-3, 4, false, {"smu1 get error", "smu1 set range 4"}},
        {3, -0.09e-3, 4, false, {"smu1 get error", "smu1 set range 4"}},
        {5, 1e-9, 5, false, {"smu1 get error"}},
        {1, 0.23, 0, true, {"smu1 get error"}},                      // into the over-range state, no command
        {0, 0.15, 0, false, {"smu1 get error"}},                     // stays over range above 100 mA
        {0, 0.05, 1, false, {"smu1 get error", "smu1 set range 1"}}, // and back to range 1 below it
        {0, -0.23, 0, true, {"smu1 get error"}},
    };
    for (const Case& c : cases) {
        IVLMeasurement model;
        configure(model, 0);
        model.led_i_range = c.range;
        const int mark = sim.mark();
        EXPECT_EQ(model.autoRangeLED(c.current), c.expectedCompliance) << c.range << " " << c.current;
        EXPECT_EQ(model.led_i_range, c.expectedRange) << c.range << " " << c.current;
        EXPECT_EQ(commandsSince(mark), c.expectedCommands) << c.range << " " << c.current;
    }
}

TEST_F(RangingTest, CheckComplianceStepsUpAtOrAboveTheUpLimit) {
    startSim(); // output off: new readings give 0 A
    struct Case {
        int rangeIndex; // settings box index (0: automatic)
        int range;
        double current;
        int expectedRange;
        bool expectedCompliance;
        QStringList expectedCommands;
    };
    const std::vector<Case> cases{
        {0, 3, 1.5e-3, 2, false, {"smu1 set range 2", "smu1 oneshot 2.5"}},  // equal to the limit: steps
        {0, 3, -1.5e-3, 2, false, {"smu1 set range 2", "smu1 oneshot 2.5"}}, // by magnitude
        {0, 3, 1.4e-3, 3, false, {}},
        {0, 1, 0.22, 0, true, {}}, // no range above 1: compliance, no command
        {0, 0, 0.3, 0, true, {}},
        {4, 4, 1.0, 4, false, {}}, // a fixed range is never changed here
    };
    for (const Case& c : cases) {
        IVLMeasurement model;
        configure(model, c.rangeIndex);
        model.led_i_range = c.range;
        const int mark = sim.mark();
        quellith::Device device(sim.address(), sim.port());
        EXPECT_EQ(model.checkCompliance(device, 2.5, c.current), c.expectedCompliance)
            << c.range << " " << c.current;
        device.close();
        EXPECT_EQ(model.led_i_range, c.expectedRange) << c.range << " " << c.current;
        EXPECT_EQ(commandsSince(mark), c.expectedCommands) << c.range << " " << c.current;
    }
}

TEST_F(RangingTest, SetVoltageRecoversFromEmptyRepliesOnlyWithAutomaticRanging) {
    startSim();
    {
        // Fixed range 5 (20 uA) with 0.5 mA flowing: no reading, compliance, no range command.
        IVLMeasurement model;
        configure(model, 5);
        drive(1, 1.0, 5);
        const int mark = sim.mark();
        quellith::Device device(sim.address(), sim.port());
        const auto [current, compliance] = model.setVoltage(device, 1.0);
        device.close();
        EXPECT_EQ(current, 0.0);
        EXPECT_TRUE(compliance);
        EXPECT_EQ(model.led_i_range, 5);
        EXPECT_EQ(commandsSince(mark), QStringList{"smu1 oneshot 1.0"});
        release(1);
    }
    {
        // Automatic on range 3 with 50 mA: empty on ranges 3 and 2, a reading on range 1.
        IVLMeasurement model;
        configure(model, 0);
        model.led_i_range = 3;
        drive(3, 1.0, 3);
        const int mark = sim.mark();
        quellith::Device device(sim.address(), sim.port());
        const auto [current, compliance] = model.setVoltage(device, 1.0);
        device.close();
        EXPECT_DOUBLE_EQ(current, 0.05);
        EXPECT_FALSE(compliance);
        EXPECT_EQ(model.led_i_range, 1);
        EXPECT_EQ(commandsSince(mark),
                  (QStringList{"smu1 oneshot 1.0", "smu1 set range 2", "smu1 oneshot 1.0", "smu1 set range 1",
                               "smu1 oneshot 1.0"}));
    }
}

TEST_F(RangingTest, SetCurrentRangeOnAFixedRangeSendsItAndRaisesNothing) {
    startSim();
    LifeMeasurement model;
    SettingsDict settings = lifetimeSettings(sim.address());
    settings.set("SYSTEM", "led_i_range", 4);
    model.updateSettings(settings);
    const int mark = sim.mark();
    EXPECT_NO_THROW(model.setCurrentRange());
    EXPECT_EQ(commandsSince(mark), QStringList{"smu1 set range 4"});
}

TEST_F(RangingTest, TrippedChannel) {
    startSim({"--fault", "trip"}); // every error query answers "true" and NUL
    {
        // The start-range search ends at once: no reading taken, range 1.
        IVLMeasurement model;
        configure(model, 0);
        model.led_i_range = 4;
        const int mark = sim.mark();
        EXPECT_TRUE(model.resetRangeLED());
        EXPECT_EQ(model.led_i_range, 1);
        EXPECT_EQ(commandsSince(mark),
                  (QStringList{"smu1 set range 1", "smu1 set voltage 1.0", "smu1 get error"}));
    }
    {
        // A small current on range 2 with the flag set still steps up, without compliance.
        IVLMeasurement model;
        configure(model, 0);
        model.led_i_range = 2;
        const int mark = sim.mark();
        EXPECT_FALSE(model.autoRangeLED(1e-6));
        EXPECT_EQ(model.led_i_range, 1);
        EXPECT_EQ(commandsSince(mark), (QStringList{"smu1 get error", "smu1 set range 1"}));
    }
    {
        // The lifetime start range turns that compliance into ComplianceError.
        LifeMeasurement model;
        model.updateSettings(lifetimeSettings(sim.address()));
        EXPECT_THROW(model.setCurrentRange(), ComplianceError);
    }
}

// ---- Points ----

TEST_F(RangingTest, InvertedPointWithoutLightIsRecordedWithFlippedSigns) {
    startSim();
    IVLMeasurement model;
    configure(model, 3, 0.0, 1); // fixed 2000 uA, inverted device
    drive(5, -3.0, 3);
    const int mark = sim.mark();
    const PointRecord point = model.measureIVL(model.lux_map.at(5).lux_sensor, -3.0).value();
    EXPECT_EQ(point.at("voltage"), 3.0);
    EXPECT_EQ(point.at("Current"), 0.001);
    for (const char* key :
         {"Illuminance", "Luminance", "White Count", "Current Efficiency", "Power Efficiency"})
        EXPECT_EQ(point.at(key), 0.0) << key;
    // No light command when light is not measured.
    EXPECT_EQ(commandsSince(mark), (QStringList{"smu1 oneshot -3.0", "smu1 oneshot -3.0"}));
}

TEST_F(RangingTest, ComplianceOnTheFirstOneShotGivesTheZeroRecord) {
    startSim();
    IVLMeasurement model;
    configure(model, 5, 0.0, 1); // fixed 20 uA: the inverted pixel's 1.3 mA cannot be measured
    drive(5, -4.0, 5);
    const int mark = sim.mark();
    const PointRecord point = model.measureIVL(model.lux_map.at(5).lux_sensor, -4.0).value();
    EXPECT_EQ(point.at("voltage"), 4.0);
    for (const char* key :
         {"Current", "Illuminance", "Luminance", "White Count", "Current Efficiency", "Power Efficiency"})
        EXPECT_EQ(point.at(key), 0.0) << key;
    EXPECT_EQ(commandsSince(mark), QStringList{"smu1 oneshot -4.0"});
}

// A point cut short by a stop was never read: it gives no record at all (not a zero record that
// would be saved as data).
TEST_F(RangingTest, StopDuringALongSettleReturnsNoRecordAtOnce) {
    startSim();
    IVLMeasurement model;
    configure(model, 3);
    model.settle_time = 10.0;
    drive(1, 1.0, 3);
    const int mark = sim.mark();
    std::optional<PointRecord> point = PointRecord{};
    std::chrono::steady_clock::time_point returned;
    std::thread run([&] {
        point = model.measureIVL(model.lux_map.at(1).lux_sensor, 1.0);
        returned = std::chrono::steady_clock::now();
    });
    ASSERT_TRUE(sim.waitForCommands(1, mark));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto stopped = std::chrono::steady_clock::now();
    model.setStop();
    run.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(returned - stopped);
    RecordProperty("stop_to_return_ms", int(took.count()));
    // "Within a few milliseconds" on an idle machine; the bound only proves the 10 s were not waited.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_FALSE(point.has_value());
    EXPECT_EQ(commandsSince(mark), QStringList{"smu1 oneshot 1.0"}); // no reading after the stop
}

} // namespace
