// Characterisation runs on a worker against the simulated test system on a pseudo-terminal: the
// messages, the records, the result and the commands on the line.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "common/Records.h"
#include "models/IVLMeasurement.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;

namespace {

const QStringList SevenKeys{"voltage",         "Current",     "Illuminance",
                            "Luminance",       "White Count", "Current Efficiency",
                            "Power Efficiency"};

QStringList keysOf(const PixelRecord& record) {
    QStringList keys;
    for (const auto& item : record)
        keys << item.first;
    return keys;
}

// The switch-off sequence, from its first command: output to 0 V and off, board reset, the
// twelve sensors disabled channel by channel.
QStringList switchOffCommands() {
    QStringList c{"smu1 set voltage 0", "smu1 set enabled False", "smartio set direction ppins 0 0",
                  "smartio set direction ppins 1 0"};
    for (int pin = 0; pin < 12; ++pin)
        c << QStringLiteral("smartio set value pin %1 False").arg(pin);
    c << "smartio set value pin 13 0";
    for (int pixel = 1; pixel <= 12; ++pixel)
        c << QStringLiteral("smartio set channel %1").arg((pixel - 1) / 2)
          << QStringLiteral("smartio set luxenable %1 0").arg(pixel % 2);
    return c;
}

class IVLRunTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimulatorFixture sim;
    IVLMeasurement model;
    WorkerRun run{runFunctionOf(model)};
};

TEST_F(IVLRunTest, PixelsInListOrderWithComplianceOnTheFirst) {
    // Pixel 4 draws 0.5 A, beyond every range; pixel 1 is a 2 kOhm resistor.
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--config", writeResistorConfig(dir.path())});
    SettingsDict settings = characterisationSettings(sim.address());
    settings.set("IVL", "start_v", 0.5);
    settings.set("IVL", "end_v", 1.0);
    settings.set("IVL", "inc_v", 0.5);
    settings.set("DEVICE", "pixel_list", QList<int>{4, 1});
    ASSERT_TRUE(run.run(settings));

    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_EQ(run.nexts, (QStringList{"4", "1"}));
    EXPECT_EQ(run.messages, (QStringList{"Current compliance reached.", "Measuring pixel 4",
                                         "Current compliance reached.", "Measuring pixel 1"}));
    EXPECT_EQ(run.events.first(), "next:4"); // before anything else of the pixel
    EXPECT_EQ(run.events.last(), "finished");

    ASSERT_TRUE(run.result.has_value());
    const ResultsByPixel result = run.result->value<ResultsByPixel>();
    ASSERT_EQ(result.keys(), (std::vector<int>{4, 1}));
    const PixelRecord& shorted = result.at(4);
    EXPECT_EQ(keysOf(shorted), SevenKeys);
    EXPECT_EQ(shorted.at("voltage"), (QVector<double>{0.5, 1.0})); // zero records at the set voltages
    EXPECT_EQ(shorted.at("Current"), (QVector<double>{0.0, 0.0}));
    const PixelRecord& resistor = result.at(1);
    EXPECT_EQ(resistor.at("voltage"), (QVector<double>{0.5, 1.0}));
    ASSERT_EQ(resistor.at("Current").size(), 2);
    EXPECT_DOUBLE_EQ(resistor.at("Current")[0], 0.00025);
    EXPECT_DOUBLE_EQ(resistor.at("Current")[1], 0.0005);

    // One report per point, each a snapshot of the pixel's record at that moment.
    ASSERT_EQ(run.records.size(), 4);
    EXPECT_EQ(run.records[0].value<PixelRecord>().at("voltage").size(), 1);
    EXPECT_EQ(run.records[1].value<PixelRecord>().at("voltage").size(), 2);
    EXPECT_EQ(run.records[2].value<PixelRecord>().at("voltage").size(), 1);
    EXPECT_EQ(run.records[3].value<PixelRecord>(), resistor);

    const QStringList commands = sim.commands();
    // Pixel 4's initialisation, then the start-range search that trips at once.
    const QStringList init4{"smu1 set range 1",
                            "smu1 set osr 6",
                            "smu1 set voltage 0.5",
                            "smartio set direction ppins 0 1",
                            "smartio set direction ppins 1 1",
                            "smartio get value pin 15",
                            "smartio set direction ppins 0 0",
                            "smartio set direction ppins 1 0"};
    EXPECT_EQ(commands.mid(0, init4.size()), init4);
    // The second pixel starts on range 1 again although the first ended over range.
    const int second = indexOf(commands, "smu1 set osr", int(init4.size())) - 1;
    ASSERT_GT(second, 0);
    EXPECT_EQ(commands[second], "smu1 set range 1");
    // One switch-off per pixel, each complete.
    EXPECT_EQ(commands.count("smu1 set voltage 0"), 2);
    const int lastOff = commands.lastIndexOf("smu1 set voltage 0");
    EXPECT_EQ(commands.mid(lastOff), switchOffCommands());
    // The pixel's sensor is prepared with resolution code 4 (5000 lx range): pixel 1 = channel 0, sensor 1.
    const int lux = indexOf(commands, "smartio set channel 0", second);
    ASSERT_GT(lux, 0);
    EXPECT_EQ(commands.mid(lux, 5),
              (QStringList{"smartio set channel 0", "smartio set luxenable 1 1", "smartio initlux 1",
                           "smartio set luxres 1 4", "smu1 set enabled 1"}));
}

TEST_F(IVLRunTest, InvertedDeviceIsDrivenNegativeAndRecordedPositive) {
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--config", writeResistorConfig(dir.path())});
    SettingsDict settings = characterisationSettings(sim.address());
    settings.set("SYSTEM", "led_i_range", 3);
    settings.set("IVL", "meas_light", 0);
    settings.set("IVL", "end_v", 0.2);
    settings.set("DEVICE", "inverted", 1);
    settings.set("DEVICE", "pixel_list", QList<int>{5});
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);

    const QStringList commands = sim.commands();
    EXPECT_TRUE(commands.contains("smu1 set voltage -0.0"));
    QStringList oneshots;
    for (const QString& c : commands)
        if (c.startsWith("smu1 oneshot"))
            oneshots << c;
    // 0 to 0.2 by 0.1, negated: two whole increments, so three values (rounding once added a
    // fourth, -0.30000000000000004, past the end).
    EXPECT_EQ(oneshots, (QStringList{"smu1 oneshot -0.0", "smu1 oneshot -0.0", "smu1 oneshot -0.1",
                                     "smu1 oneshot -0.1", "smu1 oneshot -0.2", "smu1 oneshot -0.2"}));
    EXPECT_EQ(indexOf(commands, "smartio get lux"), -1);

    const PixelRecord record = run.result->value<ResultsByPixel>().at(5);
    EXPECT_EQ(record.at("voltage"), (QVector<double>{0.0, 0.1, 0.2}));
    ASSERT_EQ(record.at("Current").size(), 3);
    EXPECT_NEAR(record.at("Current")[1], 0.1 / 3000, 1e-9);
    EXPECT_NEAR(record.at("Current")[2], 0.2 / 3000, 1e-9);
}

TEST_F(IVLRunTest, StopDuringInitialisationStoresSevenEmptyLists) {
    startSimulator(sim, Mode::Serial, quietArgs());
    SettingsDict settings = characterisationSettings(sim.address());
    settings.set("SYSTEM", "led_i_range", 2);
    settings.set("DEVICE", "pixel_list", QList<int>{6});
    // The run has cleared its stop flag when it announces the pixel; it is initialising now.
    run.onEvent = [this](const QString& event) {
        if (event == "next:6")
            model.setStop();
    };
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_EQ(run.messages, QStringList{"Measuring pixel 6"});
    EXPECT_TRUE(run.records.isEmpty());
    const ResultsByPixel result = run.result->value<ResultsByPixel>();
    ASSERT_EQ(result.keys(), std::vector<int>{6});
    EXPECT_EQ(keysOf(result.at(6)), SevenKeys);
    for (const auto& [key, values] : result.at(6))
        EXPECT_TRUE(values.isEmpty()) << key.toStdString();
    const QStringList commands = sim.commands();
    EXPECT_EQ(indexOf(commands, "smu1 oneshot"), -1);
    EXPECT_EQ(commands.mid(commands.indexOf("smu1 set voltage 0")), switchOffCommands());
}

TEST_F(IVLRunTest, RefusedSettingsAndAnEmptyPixelListSendNothing) {
    startSimulator(sim, Mode::Serial, quietArgs());
    struct Case {
        double start, end, increment;
        QString refusal;
    };
    const std::vector<Case> cases{
        {1.0, 1.0, 0.0, "Voltage increment cannot be zero."}, // checked before equal ends
        {0.0, 2.0, 0.0, "Voltage increment cannot be zero."},
        {1.5, 1.5, 0.1, "Start and end voltage cannot be equal."},
    };
    for (const Case& c : cases) {
        SettingsDict settings = characterisationSettings(sim.address());
        settings.set("IVL", "start_v", c.start);
        settings.set("IVL", "end_v", c.end);
        settings.set("IVL", "inc_v", c.increment);
        WorkerRun refused(runFunctionOf(model));
        ASSERT_TRUE(refused.run(settings));
        ASSERT_TRUE(refused.error.has_value());
        EXPECT_EQ(refused.error->error_type, "SettingsError");
        EXPECT_EQ(refused.error->error_value, c.refusal);
        EXPECT_EQ(refused.events, (QStringList{"error", "finished"}));
    }
    SettingsDict empty = characterisationSettings(sim.address());
    empty.set("DEVICE", "pixel_list", QList<int>{});
    ASSERT_TRUE(run.run(empty));
    ASSERT_TRUE(run.result.has_value());
    EXPECT_TRUE(run.result->value<ResultsByPixel>().empty());
    EXPECT_EQ(run.events, (QStringList{"result", "finished"}));
    EXPECT_TRUE(sim.commands().isEmpty());
}

TEST_F(IVLRunTest, UnreachableInstrumentEndsTheRunWithAFailureMessage) {
    struct Case {
        QString address;
        QString message; // empty: the connection error's own text
    };
    const std::vector<Case> cases{
        {"/dev/pts/quarvel-no-such-port", "Error communicating with system."},
        {"127.213.251.251", ""}, // nothing listens there: connection refused
    };
    for (const Case& c : cases) {
        WorkerRun failed(runFunctionOf(model));
        ASSERT_TRUE(failed.run(characterisationSettings(c.address)));
        ASSERT_FALSE(failed.error.has_value()) << failed.error->full_traceback.toStdString();
        EXPECT_EQ(failed.nexts, QStringList{"1"});
        ASSERT_EQ(failed.messages.size(), 1);
        if (c.message.isEmpty())
            EXPECT_FALSE(failed.messages[0].isEmpty());
        else
            EXPECT_EQ(failed.messages[0], c.message);
        // A failure the run handles itself: red in the window, on standard error from quarvel-cli.
        EXPECT_EQ(failed.failures, failed.messages);
        EXPECT_TRUE(failed.result->value<ResultsByPixel>().empty());
    }
}

TEST_F(IVLRunTest, PointWithLightReadsThePixelsSensorAndConvertsByTheArea) {
    startSimulator(sim, Mode::Serial, quietArgs());
    SettingsDict settings = characterisationSettings(sim.address());
    settings.set("SYSTEM", "led_i_range", 2);
    settings.set("IVL", "start_v", 3.0);
    settings.set("IVL", "end_v", 3.05); // one step past the end: 3.0 and 3.1
    settings.set("DEVICE", "pixel_list", QList<int>{6});
    settings.set("DEVICE", "pixel_area", 0.04); // cm2: luminance is 25 times the illuminance
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    const PixelRecord record = run.result->value<ResultsByPixel>().at(6);
    EXPECT_EQ(keysOf(record), SevenKeys);

    // The readings as the simulator sent them: pixel 6 is sensor 0 on channel 2.
    QList<double> lux;
    QList<double> white;
    const QList<SimLogEntry> log = sim.log();
    for (int i = 0; i + 1 < log.size(); ++i) {
        if (log[i].kind != "cmd" || log[i + 1].kind != "reply")
            continue;
        const double value = QString(log[i + 1].text).remove("\\n").toDouble();
        if (log[i].text.startsWith("smartio get lux"))
            lux << value;
        if (log[i].text.startsWith("smartio get white"))
            white << value;
        if (log[i].text.startsWith("smartio get lux") || log[i].text.startsWith("smartio get white")) {
            EXPECT_TRUE(log[i].text.endsWith(" 0")) << log[i].text.toStdString();
        }
    }
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count("smartio get lux 0"), 2);
    EXPECT_EQ(c.count("smartio get white 0"), 2);
    EXPECT_EQ(c.mid(indexOf(c, "smartio set channel 2"), 4),
              (QStringList{"smartio set channel 2", "smartio set luxenable 0 1", "smartio initlux 0",
                           "smartio set luxres 0 4"}));
    ASSERT_EQ(lux.size(), 2);
    ASSERT_EQ(white.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(lux[i], 0.0); // a lit pixel at 3 V
        EXPECT_EQ(record.at("Illuminance")[i], lux[i]);
        EXPECT_NEAR(record.at("Luminance")[i], 25.0 * lux[i], 1e-9 * lux[i]);
        EXPECT_EQ(record.at("White Count")[i], white[i]);
        EXPECT_GT(record.at("Current Efficiency")[i], 0.0);
    }
}

TEST_F(IVLRunTest, APointCutShortByAStopIsNoRow) {
    startSimulator(sim, Mode::Serial, quietArgs());
    SettingsDict settings = characterisationSettings(sim.address());
    settings.set("SYSTEM", "led_i_range", 2);
    settings.set("IVL", "meas_light", 0);
    settings.set("IVL", "settle_time", 1.0);
    settings.set("IVL", "start_v", 2.0);
    settings.set("IVL", "end_v", 3.0);
    settings.set("IVL", "inc_v", 0.5);
    settings.set("DEVICE", "pixel_list", QList<int>{6});
    run.start(settings);
    // The first point is in; the second has set its voltage and is settling.
    ASSERT_TRUE(TestSupport::waitFor([&] { return run.records.size() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(sim.waitForLog([](const QList<SimLogEntry>& log) {
        int oneShots = 0;
        for (const SimLogEntry& e : log)
            oneShots += e.kind == "cmd" && e.text.startsWith("smu1 oneshot");
        return oneShots >= 3;
    }));
    model.setStop();
    ASSERT_TRUE(run.waitFinished());
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);

    // The settling point was never read: no zero record at 2.5 V, in the reports or the result.
    EXPECT_EQ(run.records.size(), 1);
    const PixelRecord record = run.result->value<ResultsByPixel>().at(6);
    EXPECT_EQ(record.at("voltage"), QVector<double>{2.0});
    for (const auto& [key, values] : record)
        EXPECT_EQ(values.size(), 1) << key.toStdString();
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count("smu1 oneshot 2.5"), 1); // set, but no reading
    EXPECT_EQ(c.mid(c.indexOf("smu1 set voltage 0")), switchOffCommands());
}

} // namespace
