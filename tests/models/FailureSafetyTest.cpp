// Every way a run can fail, in every phase, leaves the instrument switched off where the link still
// works, ends the run within a bound, and reports the failure that ended it, not one of the
// switch-off's own. A loopback relay in front of the simulator puts each fault on one command.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "ModelTestSupport.h"
#include "models/IVLMeasurement.h"
#include "models/LifeMeasurement.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;
using Fault = ReplyOverrideProxy::Fault;

namespace {

// The switch-off sequence: output to 0 V and off, board reset, the twelve sensors disabled.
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

enum class Run { Characterisation, LifetimeOnePixel, LifetimeTwoPixels };

struct Case {
    const char* name;
    Run run;
    // The fault: the occurrence-th command beginning with match meets it.
    const char* match;
    int occurrence;
    Fault fault;
    QByteArray reply;
    // What the run reports: an error report of this kind whose text begins with `text`, or, with
    // no kind, a message (the run then returns normally).
    QString errorType;
    QString text;
    bool linkWorks; // the switch-off can reach the instrument afterwards
};

// Characterisation: pixel 1 of the resistor set (0.5 mA at 1 V) with automatic ranging, so the
// start-range search steps from range 1 to 3 (error queries 1 to 3, one-shots 1 to 3); the first
// point then takes one-shots 4 and 5, its light, and the range adjustment's error query 4.
SettingsDict characterisation(const QString& address) {
    SettingsDict s = characterisationSettings(address);
    s.set("IVL", "start_v", 1.0);
    s.set("IVL", "end_v", 1.2);
    s.set("IVL", "inc_v", 0.1);
    s.set("DEVICE", "pixel_list", QList<int>{1});
    return s;
}

// Lifetime for a second at a one-minute interval: the first cycle starts at once and is the only
// one, so a run that rides out its fault ends at its duration.
SettingsDict lifetime(const QString& address, const QList<int>& pixels) {
    SettingsDict s = lifetimeSettings(address);
    s.set("LIFETIME", "duration", 1.0 / 3600.0);
    s.set("LIFETIME", "interval", 1.0);
    s.set("LIFETIME", "hold_v", 1.0);
    s.set("DEVICE", "pixel_list", pixels);
    return s;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        // --- start-range search ---
        {"search: one-shot answered with text", Run::Characterisation, "smu1 oneshot", 1, Fault::Reply,
         "what\n", "ConversionError", "The one-shot measurement at 1 V gave no reading but", true},
        {"search: connection lost",
         Run::Characterisation,
         "smu1 oneshot",
         2,
         Fault::Close,
         {},
         "ConnectionError",
         "The instrument at",
         true},
        {"search: empty one-shot on range 1", Run::LifetimeOnePixel, "smu1 oneshot", 1, Fault::Reply, "[]\n",
         "ConversionError", "The one-shot measurement at 1 V gave no reading on current range 1", true},
        // --- a point ---
        {"point: light reply not a number", Run::Characterisation, "smartio get lux", 1, Fault::Reply,
         "dark\n", "ConversionError", "Expected a number from the instrument", true},
        {"point: connection lost at the reading",
         Run::Characterisation,
         "smu1 oneshot",
         5,
         Fault::Close,
         {},
         "ConnectionError",
         "The instrument at",
         true},
        {"point: link gone for good",
         Run::Characterisation,
         "smartio get white",
         1,
         Fault::CloseAndRefuse,
         {},
         "ConnectionError",
         "The instrument at",
         false},
        {"point: lid open at the pixel's preparation", Run::Characterisation, "smartio set channel", 1,
         Fault::Reply, "-1\n", "LidOpenWarning", "Warning: sensor lid open.", true},
        // --- a range change ---
        {"range change: connection lost",
         Run::Characterisation,
         "smu1 get error",
         4,
         Fault::Close,
         {},
         "ConnectionError",
         "The instrument at",
         true},
        {"range change: no reply",
         Run::Characterisation,
         "smu1 get error",
         4,
         Fault::Silent,
         {},
         "ConnectionError",
         "The instrument at",
         true},
        {"range change: instrument silent for good",
         Run::Characterisation,
         "smu1 get error",
         4,
         Fault::SilentForGood,
         {},
         "ConnectionError",
         "The instrument at",
         false},
        // --- a lifetime cycle ---
        {"cycle: lid open at the second pixel", Run::LifetimeTwoPixels, "smartio set channel", 2,
         Fault::Reply, "-1\n", "LidOpenWarning", "Warning: sensor lid open.", true},
        {"cycle: light reply not a number", Run::LifetimeTwoPixels, "smartio get white", 1, Fault::Reply,
         "[1;2]\n", "ConversionError", "Expected a number from the instrument", true},
        // A link lost in a cycle is waited for: a connection lost once is ridden out, one gone for
        // good ends the test after the reconnection limit with its own message.
        {"cycle: connection lost at the one-shot",
         Run::LifetimeTwoPixels,
         "smu1 oneshot",
         1,
         Fault::Close,
         {},
         "",
         "Connection restored after",
         true},
        // (The single pixel's start-range search takes one-shots 1 to 3.)
        {"cycle: single pixel, connection lost at the one-shot",
         Run::LifetimeOnePixel,
         "smu1 oneshot",
         4,
         Fault::Close,
         {},
         "",
         "Connection restored after",
         true},
        {"cycle: link gone at the pixel's switch-on",
         Run::LifetimeTwoPixels,
         "smartio set channel",
         2,
         Fault::CloseAndRefuse,
         {},
         "",
         "Lifetime test stopped: the system at",
         false},
        // --- failures the runs handle with a message: a failed switch-off adds no error report ---
        {"characterisation: link gone at the holder check",
         Run::Characterisation,
         "smartio get value pin 15",
         1,
         Fault::CloseAndRefuse,
         {},
         "",
         "The instrument at",
         false},
        {"lifetime: link gone at the holder check",
         Run::LifetimeTwoPixels,
         "smartio get value pin 15",
         1,
         Fault::CloseAndRefuse,
         {},
         "",
         "No device holder detected.",
         false},
        {"lifetime: holder missing", Run::LifetimeOnePixel, "smartio get value pin 15", 1, Fault::Reply,
         "0\n", "", "No device holder detected.", true},
    };
    return table;
}

class FailureSafety : public ::testing::TestWithParam<Case> {};

TEST_P(FailureSafety, EndsWithinABoundReportsTheOriginalFailureAndSwitchesOff) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    SimulatorFixture sim;
    startSimulator(sim, Mode::Tcp, quietArgs() + QStringList{"--config", writeResistorConfig(dir.path())});
    ReplyOverrideProxy proxy(sim.ip(), c.match, c.occurrence, c.reply, c.fault);
    ASSERT_TRUE(proxy.start());

    IVLMeasurement ivl;
    LifeMeasurement life;
    life.reconnect_limit = std::chrono::seconds(2);
    SettingsDict settings;
    std::unique_ptr<WorkerRun> run;
    switch (c.run) {
    case Run::Characterisation:
        run = std::make_unique<WorkerRun>(runFunctionOf(ivl));
        settings = characterisation(proxy.address());
        break;
    case Run::LifetimeOnePixel:
        run = std::make_unique<WorkerRun>(runFunctionOf(life));
        settings = lifetime(proxy.address(), {1});
        break;
    case Run::LifetimeTwoPixels:
        run = std::make_unique<WorkerRun>(runFunctionOf(life));
        settings = lifetime(proxy.address(), {6, 7});
        break;
    }

    QElapsedTimer clock;
    clock.start();
    // The bound: the failing read's own limit (10 s for a silent instrument), the switch-off, and
    // a wide margin for a loaded machine. Without the bounded switch-off a silent instrument
    // held the end of the run for minutes.
    ASSERT_TRUE(run->run(settings, std::chrono::seconds(60))) << "the run did not end";
    RecordProperty("run_ms", int(clock.elapsed()));
    EXPECT_EQ(proxy.overridden(), 1) << "the fault was never met";

    if (!c.errorType.isEmpty()) {
        ASSERT_TRUE(run->error.has_value()) << run->events.join('|').toStdString();
        EXPECT_EQ(run->error->error_type, c.errorType) << run->error->error_value.toStdString();
        EXPECT_TRUE(run->error->error_value.startsWith(c.text)) << run->error->error_value.toStdString();
        EXPECT_FALSE(run->result.has_value());
        EXPECT_EQ(run->events.mid(run->events.size() - 2), (QStringList{"error", "finished"}));
    } else {
        ASSERT_FALSE(run->error.has_value()) << run->error->full_traceback.toStdString();
        ASSERT_FALSE(run->messages.isEmpty());
        EXPECT_TRUE(run->messages.last().startsWith(c.text)) << run->messages.join('|').toStdString();
        ASSERT_TRUE(run->result.has_value());
    }

    const QStringList commands = sim.commands();
    const int off = commands.indexOf("smu1 set voltage 0");
    if (c.linkWorks) {
        // The whole sequence, once, and nothing after it.
        ASSERT_GE(off, 0) << logText(sim);
        EXPECT_EQ(commands.mid(off), switchOffCommands()) << logText(sim);
    } else {
        EXPECT_EQ(off, -1) << logText(sim);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, FailureSafety, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
