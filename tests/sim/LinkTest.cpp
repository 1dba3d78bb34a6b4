// The simulator's replies as the application sees them: through the instrument link's Device.
#include <gtest/gtest.h>

#include <cmath>

#include <QThread>

#include "CommandProcessor.h"
#include "SimulatorFixture.h"
#include "common/Errors.h"
#include "quellith/Device.h"

namespace {

using quellith::Device;
using quellith::Matrix;
using quellith::Reply;

// Runs commands through a Device against a freshly started simulator and checks the typed Reply,
// or the exception, that comes back. path() puts a command's words on the device; ask() then calls
// it and takes the reply, while send() expects none and pauses instead. oneshot() builds on the
// same device and turns a measurement into a voltage and current pair, or nothing. The settings
// live in the simulator, so within a test the order of range, pin, enable and measurement commands
// matters.
Device& path(Device& device, const QString& command) {
    for (const QString& word : command.split(' '))
        device.word(word);
    return device;
}
Reply ask(Device& device, const QString& command) {
    return path(device, command).call();
}
// A settings command, paced as the application paces them.
void send(Device& device, const QString& command) {
    // No reply is awaited here, so the pause below is what keeps this command apart from the next
    // one.
    path(device, command).call({}, {.response = false});
    QThread::msleep(50);
}

// [voltage, current] of a one-shot, or nothing for a reply without a row.
std::optional<std::pair<double, double>> oneshot(Device& device, double volts) {
    const Reply r = device.word("smu1").word("oneshot").call({volts});
    // get_if gives null when the reply holds another form, which leads to the check for an empty
    // text below.
    if (const auto* m = std::get_if<Matrix>(&r)) {
        EXPECT_EQ(m->size(), 1);
        EXPECT_EQ(m->first().size(), 2);
        return std::make_pair(m->first()[0], m->first()[1]);
    }
    // Only an empty text counts as "no row". Other forms fail the test, but the caller still gets
    // nullopt and carries on.
    EXPECT_EQ(r, Reply(QString())) << "neither a row nor empty";
    return std::nullopt;
}

TEST(SimulatorThroughLink, ReplyFormsConvertAsTheCallersNeed) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({"--shorted", "3"})) << sim.lastError().toStdString();
    Device dev(sim.address(), sim.port());

    const Reply row = dev.word("smu1").word("oneshot").call({0.5});
    // An assertion, because std::get throws when the variant holds another form.
    ASSERT_TRUE(std::holds_alternative<Matrix>(row));
    EXPECT_EQ(std::get<Matrix>(row).size(), 1);
    EXPECT_EQ(std::get<Matrix>(row).first().size(), 2);
    EXPECT_NEAR(std::get<Matrix>(row).first()[0], 0.5, 1e-3);

    // Variant equality compares the held type as well as the value: "[70]" must arrive as a list
    // of one number, and a plain 70.0 would fail.
    EXPECT_EQ(ask(dev, "smartio get rbid"), Reply(QVector<double>{70.0}));
    EXPECT_EQ(ask(dev, "product id"), Reply(QStringLiteral("Q-350")));
    // This set command does reply, with the channel number, so it goes through ask() and not
    // send().
    EXPECT_EQ(ask(dev, "smartio set channel 2"), Reply(2.0));
    const quellith::SerialNumber serial = dev.serial();
    EXPECT_EQ(serial.board_number, 1234u);
    EXPECT_EQ(serial.week, 20u);
    EXPECT_EQ(serial.year, 23u);
    EXPECT_EQ(serial.model, 2u);
    EXPECT_EQ(serial.product, 5u);

    send(dev, "smartio set direction ppins 0 1");
    send(dev, "smartio set direction ppins 1 1");
    EXPECT_EQ(ask(dev, "smartio get value pin 15"), Reply(1.0));

    // The shorted pixel trips range 1: the flag reads "true" and NUL, the one-shot gives no row.
    EXPECT_EQ(ask(dev, "smu1 get error"), Reply(QString::fromLatin1("false\0", 6)));
    // Pixel 3 of the --shorted option is pin 2 here: options count pixels from one, pins from
    // zero.
    send(dev, "smu1 set enabled 1");
    send(dev, "smartio set value pin 2 True");
    send(dev, "smu1 set voltage 1.0");
    EXPECT_EQ(ask(dev, "smu1 get error"), Reply(QString::fromLatin1("true\0", 5)));
    EXPECT_EQ(dev.word("smu1").word("oneshot").call({1.0}), Reply(QString()));
}

TEST(SimulatorThroughLink, OpenLidAnswersMinusOne) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({"--lid-open", "--riser", "0"})) << sim.lastError().toStdString();
    Device dev(sim.address(), sim.port());
    // With the lid closed the same command answers with the channel number, here 0.
    EXPECT_EQ(ask(dev, "smartio set channel 0"), Reply(-1.0));
    EXPECT_EQ(ask(dev, "smartio get rbid"), Reply(QVector<double>{0.0}));
}

TEST(SimulatorThroughLink, FaultsReachTheCallerAsTheirErrorKinds) {
    struct Case {
        const char* mode;
        std::function<void(Device&)> check;
    };
    // Garbage and a trip still reach the caller as ordinary replies; bytes that cannot be decoded
    // raise ConversionError, and a closed or never-ending reply raises ConnectionError.
    const Case cases[] = {
        {"garbage",
         [](Device& d) {
             EXPECT_EQ(d.word("smu1").word("oneshot").call({1.0}), Reply(QStringLiteral("#?garbage{%&}")));
         }},
        {"bad-utf8", [](Device& d) { EXPECT_THROW(ask(d, "smu1 get error"), ConversionError); }},
        {"close", [](Device& d) { EXPECT_THROW(ask(d, "smu1 get error"), ConnectionError); }},
        {"stream", [](Device& d) { EXPECT_THROW(ask(d, "smu1 get error"), ConnectionError); }},
        {"trip",
         [](Device& d) { EXPECT_EQ(ask(d, "smu1 get error"), Reply(QString::fromLatin1("true\0", 5))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SimulatorFixture sim;
        // --fault-after 1 leaves the first command alone, so the rbid query below is answered
        // normally and the check meets the fault.
        ASSERT_TRUE(sim.start({"--fault", c.mode, "--fault-after", "1"})) << sim.lastError().toStdString();
        Device dev(sim.address(), sim.port());
        EXPECT_EQ(ask(dev, "smartio get rbid"), Reply(QVector<double>{70.0}));
        c.check(dev);
    }
}

// 0 to 5 V on pixel 1 over the serial line, ranging as the measurement does.
TEST(SimulatorThroughLink, SweepGivesADiodeCurveWithLight) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start({SimulatorFixture::Mode::Serial, false, {}})) << sim.lastError().toStdString();
    // In serial mode the address is a device path and the port is 0.
    Device dev(sim.address(), 0);
    // Indexed by range, so entry 0 is never read. Twice an entry is that range's full scale: range
    // 4 gives 2 x 0.0001 A = 200 µA.
    const double down[] = {0.1, 0.1, 0.01, 0.001, 0.0001, 1e-05};
    // A local copy of the simulator's range; each later change updates it in the same expression
    // that builds the command.
    int range = 1;
    send(dev, "smu1 set range 1");
    send(dev, "smu1 set osr 5");
    send(dev, "smartio set value pin 0 True");
    ask(dev, "smartio set channel 0");
    ask(dev, "smartio set luxenable 1 1");
    ask(dev, "smartio initlux 1");
    ask(dev, "smartio set luxres 1 0");
    send(dev, "smu1 set enabled 1");

    QVector<double> volts, amps, lux;
    for (int k = 0; k <= 50; ++k) {
        const double v = k * 0.1;
        auto reading = oneshot(dev, v);
        // An empty reply means the current was too high for the range. Step to the next coarser
        // one and repeat the same voltage, until a row arrives or range 1 is reached.
        while (!reading && range > 1) {
            send(dev, QStringLiteral("smu1 set range %1").arg(--range));
            reading = oneshot(dev, v);
        }
        ASSERT_TRUE(reading) << v;
        EXPECT_NEAR(reading->first, v, 1e-3);
        volts << v;
        amps << reading->second;
        // Read before the range changes and before the next voltage, so that light and current
        // belong to the same point.
        lux << quellith::toDouble(ask(dev, "smartio get lux 1"));
        // The two thresholds lie apart so the range does not flip back and forth: range 3 moves to
        // 4 below 100 µA, and range 4 returns to 3 only above 150 µA.
        if (range < 5 && std::fabs(reading->second) < down[range + 1])
            send(dev, QStringLiteral("smu1 set range %1").arg(++range));
        else if (std::fabs(reading->second) > 0.75 * 2 * down[range] && range > 1)
            send(dev, QStringLiteral("smu1 set range %1").arg(--range));
    }
    for (int k = 0; k <= 20; ++k) {
        EXPECT_LT(std::fabs(amps[k]), 1e-6) << volts[k];
        EXPECT_LE(lux[k], 2 * 1.8432) << volts[k];
    }
    for (int k = 26; k <= 50; ++k)
        EXPECT_GT(amps[k], amps[k - 1]) << volts[k];
    // Light from just above the turn-on voltage, once it is many sensor steps strong.
    for (int k = 30; k <= 50; ++k)
        EXPECT_GT(lux[k], lux[k - 1]) << volts[k];
    EXPECT_GT(amps[50], 5e-3);
    EXPECT_GT(lux[50], 1000.0);
    // With the default 1 cm² pixel the reading is the luminance: a plausible OLED efficiency.
    for (int k = 35; k <= 50; ++k) {
        // cd/m² divided by A/m² gives cd/A: 1 mA on 1 cm² is 10 A/m², so 250 cd/m² would be 25
        // cd/A.
        const double efficiency = lux[k] / (amps[k] / 1e-4);
        EXPECT_GT(efficiency, 10.0) << volts[k];
        EXPECT_LT(efficiency, 30.0) << volts[k];
    }
}

TEST(SimulatorThroughLink, FixedRangeCompliesAtTheCurrentItAllows) {
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    Device dev(sim.address(), sim.port());
    send(dev, "smu1 set range 4"); // 200 µA full scale
    send(dev, "smartio set value pin 0 True");
    send(dev, "smu1 set enabled 1");
    double last = 0.0;
    // NAN marks "no empty reply yet", as 0.0 is itself one of the voltages tried.
    double firstEmpty = NAN;
    for (int k = 0; k <= 20; ++k) {
        const double v = k * 0.25;
        const auto reading = oneshot(dev, v);
        if (!reading) {
            firstEmpty = v;
            break;
        }
        last = reading->second;
    }
    ASSERT_FALSE(std::isnan(firstEmpty));
    EXPECT_GT(firstEmpty, 2.5);
    // The last current that still gave a row may exceed the 200 µA full scale by at most a tenth.
    EXPECT_LE(last, 220e-6);
    EXPECT_EQ(ask(dev, "smu1 get error"), Reply(QString::fromLatin1("true\0", 5)));
    // Still over the range at the next step up, and measurable on range 3.
    EXPECT_FALSE(oneshot(dev, firstEmpty));
    send(dev, "smu1 set range 3");
    const auto reading = oneshot(dev, firstEmpty);
    ASSERT_TRUE(reading);
    EXPECT_GT(reading->second, 220e-6);
    // The error flag does not stay set: after a reading that fits the range it is false again.
    EXPECT_EQ(ask(dev, "smu1 get error"), Reply(QString::fromLatin1("false\0", 6)));
}

} // namespace
