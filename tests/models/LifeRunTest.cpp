// Lifetime runs on a worker against the simulated test system on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "common/Records.h"
#include "models/EngineTimings.h"
#include "models/LifeMeasurement.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;

namespace {

const QStringList TimedKeys{"time",
                            "voltage",
                            "Current",
                            "Illuminance",
                            "Luminance",
                            "White Count",
                            "Current Efficiency",
                            "Power Efficiency"};

QStringList keysOf(const PointRecord& record) {
    QStringList keys;
    for (const auto& item : record)
        keys << item.first;
    return keys;
}

class LifeRunTest : public ::testing::Test {
protected:
    // Lifetime settings in seconds rather than the tab's hours and minutes.
    SettingsDict settingsFor(const QList<int>& pixels, double durationSeconds, double intervalSeconds) {
        SettingsDict settings = lifetimeSettings(sim.address());
        settings.set("LIFETIME", "duration", durationSeconds / 3600.0);
        settings.set("LIFETIME", "interval", intervalSeconds / 60.0);
        settings.set("LIFETIME", "hold_v", 3.0);
        settings.set("DEVICE", "pixel_list", pixels);
        return settings;
    }

    QTemporaryDir dir;
    SimulatorFixture sim;
    LifeMeasurement model;
    WorkerRun run{runFunctionOf(model)};
};

TEST_F(LifeRunTest, MultiPixelCyclesSwitchPixelsOneAtATimeAndDriveThemTogetherOnRangeOne) {
    startSimulator(sim, Mode::Serial, quietArgs());
    // Interval 0: cycles back to back until one has started at or after the duration of 1 s; the
    // first cycle alone lasts longer than that, so there are exactly two.
    ASSERT_TRUE(run.run(settingsFor({7, 8}, 1.0, 0.0)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_EQ(run.messages, (QStringList{"Measurement cycle 1", "Measurement cycle 2"}));
    EXPECT_TRUE(run.nexts.isEmpty());
    ASSERT_TRUE(run.result.has_value());
    EXPECT_TRUE(run.result->toBool());
    ASSERT_EQ(run.records.size(), 2);

    double previousTime = -1;
    for (const QVariant& v : run.records) {
        const CycleRecord cycle = v.value<CycleRecord>();
        ASSERT_EQ(cycle.keys(), (std::vector<int>{7, 8}));
        const double time = cycle.at(7).at("time");
        EXPECT_EQ(cycle.at(8).at("time"), time); // one time per cycle: its start
        EXPECT_GT(time, previousTime);
        previousTime = time;
        for (const auto& [pixel, point] : cycle) {
            EXPECT_EQ(keysOf(point), TimedKeys);
            EXPECT_NEAR(point.at("voltage"), 3.0, 1e-6);
            EXPECT_GT(point.at("Current"), 0.0) << pixel;
            EXPECT_GT(point.at("Luminance"), 0.0) << pixel;
        }
    }
    // The first cycle starts at once; the second straight after the first, which alone takes two
    // board resets per pixel and so ends well after the duration.
    EXPECT_LT(run.records[0].value<CycleRecord>().at(7).at("time"), 0.5);
    EXPECT_GT(previousTime, 1.5);

    const QStringList c = sim.commands();
    // Channel set-up: present range (1 with automatic ranging), oversampling, hold voltage,
    // holder check, output on; no board reset there.
    EXPECT_EQ(c.mid(0, 3), (QStringList{"smu1 set range 1", "smu1 set osr 6", "smu1 set voltage 3.0"}));
    EXPECT_EQ(c[8], "smu1 set enabled 1");
    // A cycle: all pixels off, then each pixel alone (reset, relay, sensor), measured, its sensor
    // off; then all on together with the channel on range 1.
    const int cycle1 = indexOf(c, "smartio set value pin 6 False");
    ASSERT_EQ(cycle1, 9);
    EXPECT_EQ(c[10], "smartio set value pin 7 False");
    const QStringList pixel7{"smartio set value pin 14 True",
                             "smartio set value pin 6 True",
                             "smartio set channel 3",
                             "smartio set luxenable 1 1",
                             "smartio initlux 1",
                             "smartio set luxres 1 4",
                             "smu1 oneshot 3.0",
                             "smartio get lux 1",
                             "smartio get white 1",
                             "smartio set luxenable 1 0"};
    const int on7 = indexOf(c, "smartio set value pin 14 True", cycle1);
    EXPECT_EQ(c.mid(on7, pixel7.size()), pixel7);
    const int off8 = indexOf(c, "smartio set luxenable 0 0", on7);
    ASSERT_GT(off8, on7);
    EXPECT_EQ(c.mid(off8, 6),
              (QStringList{"smartio set luxenable 0 0", "smu1 set range 1", "smartio set value pin 6 True",
                           "smartio set value pin 7 True",
                           // second cycle
                           "smartio set value pin 6 False", "smartio set value pin 7 False"}));
    EXPECT_EQ(c.count("smu1 set enabled False"), 1); // one switch-off, at the end
    EXPECT_EQ(c.lastIndexOf("smu1 set voltage 0"), c.size() - 41);
}

TEST_F(LifeRunTest, SinglePixelComplianceAtTheStartStopsTheRun) {
    // Pixel 4 of the resistor set draws 0.5 A at 1 V: beyond every range.
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--config", writeResistorConfig(dir.path())});
    SettingsDict settings = settingsFor({4}, 3600.0, 60.0);
    settings.set("LIFETIME", "hold_v", 1.0);
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_EQ(run.messages, QStringList{"Current compliance reached, stopping measurement"});
    EXPECT_TRUE(run.records.isEmpty());
    EXPECT_FALSE(run.result->toBool());
    const QStringList c = sim.commands();
    EXPECT_EQ(indexOf(c, "smu1 oneshot"), -1); // the search's first error query trips
    EXPECT_EQ(c.count("smu1 set enabled False"), 1);
}

TEST_F(LifeRunTest, StopDuringTheWaitIsSeenAtOnce) {
    startSimulator(sim, Mode::Serial, quietArgs());
    SettingsDict settings = settingsFor({6}, 3600.0, 60.0);
    settings.set("SYSTEM", "led_i_range", 2);
    QDateTime stoppedAt;
    run.onEvent = [&](const QString& event) {
        if (event == "measdata") {
            stoppedAt = QDateTime::currentDateTime();
            model.setStop();
        }
    };
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_FALSE(run.result->toBool());
    ASSERT_EQ(run.records.size(), 1);
    const PointRecord point = run.records[0].value<CycleRecord>().at(6);
    EXPECT_LT(point.at("time"), 1.0);
    EXPECT_GT(point.at("Current"), 0.0);

    // The switch-off begins right after the stop, not at the next due time a minute later.
    const QList<SimLogEntry> log = sim.log();
    QDateTime switchOff;
    for (const SimLogEntry& e : log)
        if (e.kind == "cmd" && e.text == "smu1 set voltage 0")
            switchOff = e.time;
    ASSERT_TRUE(switchOff.isValid());
    const qint64 ms = stoppedAt.msecsTo(switchOff);
    RecordProperty("stop_to_switch_off_ms", int(ms));
    EXPECT_LT(ms, 2000); // about 10 ms on an idle machine; a minute if the stop were missed
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count("smu1 set enabled False"), 1);
}

TEST_F(LifeRunTest, InitialisationFailures) {
    {
        // No holder: message, switch-off, false.
        SimulatorFixture noHolder;
        startSimulator(noHolder, Mode::Serial, quietArgs() + QStringList{"--no-holder"});
        WorkerRun failed(runFunctionOf(model));
        SettingsDict settings = lifetimeSettings(noHolder.address());
        ASSERT_TRUE(failed.run(settings));
        ASSERT_FALSE(failed.error.has_value()) << failureText(failed, noHolder);
        EXPECT_EQ(failed.messages, QStringList{"No device holder detected."});
        EXPECT_FALSE(failed.result->toBool());
        const QStringList c = noHolder.commands();
        EXPECT_EQ(indexOf(c, "smu1 set enabled 1"), -1);
        EXPECT_EQ(c.count("smu1 set enabled False"), 1);
    }
    {
        // A serial port that cannot be opened: message, no switch-off, false.
        WorkerRun failed(runFunctionOf(model));
        ASSERT_TRUE(failed.run(lifetimeSettings("/dev/pts/quarvel-no-such-port")));
        ASSERT_FALSE(failed.error.has_value());
        EXPECT_EQ(failed.messages, QStringList{"Error communicating with system."});
        EXPECT_FALSE(failed.result->toBool());
    }
    {
        // Nothing listens at the address: the connection error is the handled "no holder" message,
        // and the switch-off that cannot reach the instrument either adds no error report.
        WorkerRun failed(runFunctionOf(model));
        ASSERT_TRUE(failed.run(lifetimeSettings("127.213.251.251")));
        ASSERT_FALSE(failed.error.has_value()) << failed.error->full_traceback.toStdString();
        EXPECT_EQ(failed.messages, QStringList{"No device holder detected."});
        EXPECT_FALSE(failed.result->toBool());
    }
}

// Another program takes the serial port for a moment just as the run needs it (a terminal or a
// modem manager opening it): the run says the link is lost, reopens the port until it is free
// again, says so, and goes on measuring with the cycle it was in.
TEST_F(LifeRunTest, ASerialPortHeldForAMomentIsRiddenOut) {
    startSimulator(sim, Mode::Serial, quietArgs());
    run.start(settingsFor({7}, 3600.0, 0.0));
    ASSERT_TRUE(TestSupport::waitFor([&] { return run.records.size() >= 2; }, std::chrono::seconds(60)))
        << failureText(run, sim);
    const QString lost = QStringLiteral("Connection to %1 lost; retrying").arg(sim.address());
    // The run opens the port for every point, back to back: a hold of a second meets one of its
    // openings (on a machine so loaded that it does not, the hold is made again).
    for (int attempt = 0; attempt < 5 && !run.failures.contains(lost); ++attempt) {
        QSerialPort other(sim.address());
        ASSERT_TRUE(TestSupport::waitFor([&] { return other.open(QIODevice::ReadWrite); }));
        TestSupport::waitFor([&] { return run.failures.contains(lost); }, std::chrono::seconds(1));
        other.close();
    }
    ASSERT_EQ(run.failures, QStringList{lost}) << failureText(run, sim);
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            return run.messages.filter(QRegularExpression("^Connection restored after \\d+ s$")).size() == 1;
        },
        std::chrono::seconds(30)))
        << run.messages.join('|').toStdString();
    const qsizetype before = run.records.size();
    ASSERT_TRUE(TestSupport::waitFor([&] { return run.records.size() > before; }, std::chrono::seconds(30)));
    model.setStop();
    ASSERT_TRUE(run.waitFinished());
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_FALSE(model.connectionGaveOut());
    // Every cycle whole, in time order.
    double last = -1;
    for (const QVariant& v : run.records) {
        const CycleRecord cycle = v.value<CycleRecord>();
        ASSERT_EQ(cycle.keys(), std::vector<int>{7});
        EXPECT_GT(cycle.at(7).at("time"), last);
        last = cycle.at(7).at("time");
    }
    // The whole switch-off sequence ends the log, after the last point.
    const QStringList c = sim.commands();
    const int off = c.lastIndexOf("smu1 set voltage 0");
    ASSERT_GT(off, c.lastIndexOf(QRegularExpression("smu1 oneshot .*"))) << failureText(run, sim);
    EXPECT_EQ(c.size() - off, EngineTimings::kSwitchOff.commands) << failureText(run, sim);
    EXPECT_EQ(c.value(off + 1), "smu1 set enabled False");
}

TEST_F(LifeRunTest, EmptyPixelListSendsEmptyCyclesUntilTheDuration) {
    startSimulator(sim, Mode::Serial, quietArgs());
    ASSERT_TRUE(run.run(settingsFor({}, 0.3, 0.1)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_TRUE(run.result->toBool());
    // Due at 0, 0.1, 0.2 and 0.3 s; a stalled machine may merge late ones.
    EXPECT_GE(run.records.size(), 1);
    EXPECT_LE(run.records.size(), 4);
    for (const QVariant& v : run.records)
        EXPECT_TRUE(v.value<CycleRecord>().empty());
    const QStringList c = sim.commands();
    EXPECT_EQ(indexOf(c, "smu1 oneshot"), -1);
    EXPECT_EQ(indexOf(c, "smartio set value pin 0 True"), -1);
}

TEST_F(LifeRunTest, InvertedDeviceIsHeldAtTheNegatedVoltageAndRecordedWithFlippedSigns) {
    // Resistor pixel 5 is mounted inverted: -1 mA at -3 V.
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--config", writeResistorConfig(dir.path())});
    SettingsDict settings = settingsFor({5}, 1.0, 1.0); // cycles due at 0 and 1 s
    settings.set("SYSTEM", "led_i_range", 3);
    settings.set("DEVICE", "inverted", 1);
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_TRUE(run.result->toBool());
    ASSERT_EQ(run.records.size(), 2);
    for (const QVariant& v : run.records) {
        const PointRecord point = v.value<CycleRecord>().at(5);
        EXPECT_EQ(point.at("voltage"), 3.0);
        EXPECT_NEAR(point.at("Current"), 0.001, 1e-9);
    }
    const QStringList c = sim.commands();
    EXPECT_EQ(c[2], "smu1 set voltage -3.0");
    EXPECT_EQ(c.count("smu1 oneshot -3.0"), 2);
    EXPECT_EQ(indexOf(c, "smu1 oneshot 3.0"), -1);
}

TEST_F(LifeRunTest, MultiPixelFixedRangeIsSentAgainAtEverySwitchOn) {
    startSimulator(sim, Mode::Serial, quietArgs());
    SettingsDict settings = settingsFor({7, 8}, 1.0, 0.0); // two back-to-back cycles (see above)
    settings.set("SYSTEM", "led_i_range", 2);
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    ASSERT_EQ(run.records.size(), 2);
    const QStringList c = sim.commands();
    // Each pixel's switch-on ends with its sensor's resolution and then the fixed range, before
    // its one-shot: two pixels in each of two cycles.
    int switchOns = 0;
    for (int i = 0; i + 2 < c.size(); ++i) {
        if (!c[i].startsWith("smartio set luxres"))
            continue;
        ++switchOns;
        EXPECT_EQ(c[i + 1], "smu1 set range 2") << i;
        EXPECT_EQ(c[i + 2], "smu1 oneshot 3.0") << i;
    }
    EXPECT_EQ(switchOns, 4);
}

TEST_F(LifeRunTest, TimesAndVoltagesAProfileCannotMeanAreRefusedBeforeAnyContact) {
    startSimulator(sim, Mode::Serial, quietArgs());
    struct Case {
        const char* key;
        double value;
        QString refusal;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const QString duration = "Duration must be a number of hours, 0 or more.";
    const QString interval = "Interval must be a number of minutes, 0 or more.";
    const QString hold = "Hold voltage must be a number from -10.5 V to 10.5 V.";
    const std::vector<Case> cases{
        {"duration", -1.0, duration}, {"duration", nan, duration}, {"duration", inf, duration},
        {"interval", -0.5, interval}, {"interval", nan, interval}, {"interval", -inf, interval},
        {"hold_v", 10.6, hold},       {"hold_v", -11.0, hold},     {"hold_v", nan, hold},
    };
    for (const Case& c : cases) {
        SettingsDict settings = settingsFor({6}, 60.0, 0.0);
        settings.set("LIFETIME", c.key, c.value);
        WorkerRun refused(runFunctionOf(model));
        ASSERT_TRUE(refused.run(settings, std::chrono::seconds(10))) << c.key << " " << c.value;
        ASSERT_TRUE(refused.error.has_value()) << c.key << " " << c.value;
        EXPECT_EQ(refused.error->error_type, "SettingsError");
        EXPECT_EQ(refused.error->error_value, c.refusal);
        EXPECT_EQ(refused.events, (QStringList{"error", "finished"}));
    }
    EXPECT_TRUE(sim.commands().isEmpty());
}

TEST_F(LifeRunTest, NothingToMeasureAtIntervalZeroSendsAtMostOneCyclePerPoll) {
    startSimulator(sim, Mode::Serial, quietArgs());
    ASSERT_TRUE(run.run(settingsFor({}, 0.5, 0.0)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_TRUE(run.result->toBool());
    // One empty cycle per 10 ms poll at most: some fifty in half a second, not the hundreds of
    // thousands a spinning loop sent.
    RecordProperty("empty_cycles", int(run.records.size()));
    EXPECT_GE(run.records.size(), 1);
    EXPECT_LE(run.records.size(), 52);
}

} // namespace

// An interrupted test going on: the instrument hears exactly what a fresh start says, the first
// cycle comes at once, and the time counts on from the first run's time 0.
TEST_F(LifeRunTest, AResumedRunSaysWhatAFreshStartSaysAndCountsOnFromTheFirstStart) {
    startSimulator(sim, Mode::Serial, quietArgs());
    const SettingsDict settings = settingsFor({7, 8}, 3600.0, 60.0);
    run.onEvent = [&](const QString& event) {
        if (event == "measdata")
            model.setStop();
    };
    int mark = sim.mark();
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    const QStringList fresh = sim.commands(mark);

    const LifeMeasurement::Resume resume{1000.0, std::chrono::steady_clock::now(), 5};
    WorkerRun resumed{resumeFunctionOf(model, resume)};
    resumed.onEvent = run.onEvent;
    mark = sim.mark();
    ASSERT_TRUE(resumed.run(settings));
    ASSERT_FALSE(resumed.error.has_value()) << failureText(resumed, sim);
    EXPECT_EQ(sim.commands(mark), fresh);

    ASSERT_EQ(run.records.size(), 1);
    ASSERT_EQ(resumed.records.size(), 1);
    EXPECT_LT(run.records[0].value<CycleRecord>().at(7).at("time"), 1.0);
    const double time = resumed.records[0].value<CycleRecord>().at(7).at("time");
    EXPECT_GT(time, 1000.0);
    EXPECT_LT(time, 1030.0);
    // The cycles are counted on too.
    EXPECT_EQ(resumed.messages, QStringList{"Measurement cycle 6"});
}

TEST_F(LifeRunTest, AResumedRunKeepsTheFirstRunsScheduleAndEndsAtItsEnd) {
    startSimulator(sim, Mode::Serial, quietArgs());
    // Every 3 s for 110 s; 100 s of it passed before the resume.
    const SettingsDict settings = settingsFor({6}, 110.0, 3.0);
    const LifeMeasurement::Resume resume{100.0, std::chrono::steady_clock::now(), 33};
    WorkerRun resumed{resumeFunctionOf(model, resume)};
    ASSERT_TRUE(resumed.run(settings));
    ASSERT_FALSE(resumed.error.has_value()) << failureText(resumed, sim);
    EXPECT_TRUE(resumed.result->toBool());
    ASSERT_GE(resumed.records.size(), 3);
    QList<double> times;
    for (const QVariant& record : resumed.records)
        times << record.value<CycleRecord>().at(6).at("time");
    // At once, then at the first run's due times 102 (or 105), ..., up to its end at 110.
    EXPECT_GT(times[0], 100.0);
    EXPECT_LT(times[0], 104.0);
    for (int i = 1; i < times.size(); ++i) {
        EXPECT_NEAR(times[i], 3.0 * std::round(times[i] / 3.0), 0.5) << times[i];
        EXPECT_GT(times[i], times[i - 1]);
    }
    EXPECT_LE(times.last(), 110.5);
    EXPECT_EQ(sim.commands().count("smu1 set enabled False"), 1);
}
