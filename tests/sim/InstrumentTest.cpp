// The simulated SMU and test board, driven command by command without a transport.
#include <gtest/gtest.h>

#include <cmath>

#include <QRegularExpression>

#include "Instrument.h"

namespace {

// The link's number pattern: sign, digits, optional fraction, optional lower-case exponent without "+".
const QString kNumber = QStringLiteral("[+-]?\\d+(\\.\\d+)?(e-?\\d+(\\.\\d+)?)?");
// The same number pattern goes into both named groups, because arg replaces every %1 in the
// string. The anchors make the whole reply count: a row such as "[2.5,1.3e-05]\n" matches, while
// the empty row "[]\n" does not, so callers test for that first.
const QRegularExpression kRow(QStringLiteral("^\\[(?<v>%1),(?<i>%1)\\]\\n$").arg(kNumber));
const QRegularExpression kNumberLine(QStringLiteral("^(%1)\\n$").arg(kNumber));

// Fixture for a noise-free instrument on a clock that the test moves by hand. Tests that need
// noise, a faulty pixel or scheduled failures build their own Instrument from a changed copy of
// quietConfig().
class InstrumentTest : public ::testing::Test {
protected:
    InstrumentTest() : clock(1.0), instrument(quietConfig(), clock) {}

    // With spread and noise at zero, replies can be compared exactly, for example "[0,0]\n" for a
    // oneshot at 0 V.
    static InstrumentConfig quietConfig() {
        InstrumentConfig c;
        c.spread = 0.0;
        c.noise = 0.0;
        return c;
    }
    // For commands that must be answered. The check is an EXPECT because gtest's ASSERT macros
    // need a function returning void, so after a failure the bytes are still handed back to the
    // caller.
    QByteArray ask(const QString& command) {
        const Instrument::Result r = instrument.handle(command);
        EXPECT_TRUE(r.replies) << command.toStdString();
        return r.bytes;
    }
    // For commands that must stay silent. The note has to be empty as well, so a command that is
    // unanswered but remarked on by the instrument fails here.
    void send(const QString& command) {
        const Instrument::Result r = instrument.handle(command);
        EXPECT_FALSE(r.replies) << command.toStdString();
        EXPECT_TRUE(r.note.isEmpty()) << command.toStdString() << ": " << r.note.toStdString();
    }
    // One-shot current, or NAN for a reply without a row.
    double oneshot(double volts) {
        const QByteArray reply = ask(QStringLiteral("smu1 oneshot %1").arg(volts));
        if (reply == "[]\n")
            return NAN;
        const auto m = kRow.match(QString::fromUtf8(reply));
        EXPECT_TRUE(m.hasMatch()) << reply.toStdString();
        return m.captured("i").toDouble();
    }
    // Pixels count from 1 and pins from 0, so pixel 3 is switched by pin 2. Relays closed earlier
    // stay closed, and the voltage stays applied, which the lux readings in later steps depend on.
    void lightPixel(int pixel, double volts) {
        send(QStringLiteral("smartio set value pin %1 True").arg(pixel - 1));
        send("smu1 set enabled 1");
        send(QStringLiteral("smu1 set voltage %1").arg(volts));
    }
    // Puts one sensor in a state to be read. All four commands are answered, hence ask and not
    // send; the contents of the answers are not compared here.
    void prepareSensor(int channel, int sensor, int resolution) {
        ask(QStringLiteral("smartio set channel %1").arg(channel));
        ask(QStringLiteral("smartio set luxenable %1 1").arg(sensor));
        ask(QStringLiteral("smartio initlux %1").arg(sensor));
        ask(QStringLiteral("smartio set luxres %1 %2").arg(sensor).arg(resolution));
    }

    // Must stay declared before instrument: members are initialised in declaration order, and the
    // instrument is constructed with this clock.
    SimClock clock;
    Instrument instrument;
};

TEST_F(InstrumentTest, RepliesHaveTheFormsTheLinkConverts) {
    struct Case {
        const char* command;
        QByteArray reply;
    };
    // The rows run in order on one instrument. Replies with a trailing NUL are given with an
    // explicit length, because a QByteArray built from a plain C string would stop before that
    // byte. "Q-350" has no newline.
    const Case cases[] = {
        {"serial", "14085D404D2\n"},
        {"product id", "Q-350"},
        {"smartio get rbid", "[70]\n"},
        {"smu1 get error", QByteArray("false\0", 6)},
        {"smartio set channel 3", "3\n"},
        {"smartio set luxenable 1 1", "0\n"},
        {"smartio initlux 1", "0\n"},
        {"smartio set luxres 1 7", "0\n"},
        {"smartio get value pin 15", "0\n"},
        {"smu1 oneshot 0.0", "[0,0]\n"},
        {"no such command", "error: unknown command\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.command), c.reply) << c.command;
    // Settings commands are never answered.
    for (const char* command :
         {"smu1 set range 3", "smu1 set osr 5", "smu1 set voltage 2.5", "smu1 set enabled 1",
          "smu1 set enabled False", "smartio set direction ppins 0 1", "smartio set value pin 4 True",
          "smartio set value pin 13 0"})
        send(command);
}

TEST_F(InstrumentTest, SerialNumberCarriesItsFields) {
    BoardConfig b;
    // Week, model and product hold the largest value their fields can take (6, 8 and 10 bits), so
    // a field that is too narrow or wrongly placed shows up. Week 63, for instance, fills bits 16
    // to 21 as 0x3F0000.
    b.board_number = 0xBEEF;
    b.week = 63;
    b.year = 75;
    b.model = 255;
    b.product = 1023;
    const quint64 s = Instrument::serialNumber(b);
    EXPECT_EQ(s & 0xFFFF, 0xBEEFu);
    EXPECT_EQ((s & 0x3F0000) >> 16, 63u);
    EXPECT_EQ((s & 0x3FC00000) >> 22, 75u);
    EXPECT_EQ((s & 0x3FC0000000) >> 30, 255u);
    EXPECT_EQ((s & 0xFFC000000000) >> 38, 1023u);
}

TEST_F(InstrumentTest, SweepGivesRowsInTheLinkNumberFormOnEveryRange) {
    InstrumentConfig noisy = quietConfig();
    noisy.noise = 1.0;
    noisy.pixels[0].inverted = true;
    Instrument dev(noisy, clock);
    dev.handle("smartio set value pin 0 True");
    dev.handle("smartio set value pin 1 True");
    dev.handle("smu1 set enabled 1");
    // Steps of 0.25 are exact in binary, so the sweep reaches 10.5 itself: 85 voltages on each of
    // 5 ranges. An empty row is accepted, since the smaller ranges can comply within this span.
    for (int range = 1; range <= 5; ++range) {
        dev.handle(QStringLiteral("smu1 set range %1").arg(range));
        for (double v = -10.5; v <= 10.5; v += 0.25) {
            const QByteArray reply = dev.handle(QStringLiteral("smu1 oneshot %1").arg(v)).bytes;
            ASSERT_TRUE(reply == "[]\n" || kRow.match(QString::fromUtf8(reply)).hasMatch())
                << "range " << range << " at " << v << ": " << reply.toStdString();
        }
    }
}

TEST_F(InstrumentTest, EachRangeMeasuresUpTo110PercentOfFullScaleThenComplies) {
    lightPixel(1, 0.0);
    for (int range = 1; range <= 5; ++range) {
        SCOPED_TRACE(range);
        send(QStringLiteral("smu1 set range %1").arg(range));
        // The table is indexed directly by range number. On range 1 the limit is the 220 mA named
        // below, which is 1.1 times a full scale of 200 mA.
        const double limit = 1.1 * Instrument::kFullScale[static_cast<std::size_t>(range)];
        double lastRow = 0.0;
        // Stays NAN when the sweep ends without an empty row, which is how range 1 is told apart
        // from the others.
        double firstEmptyAt = NAN;
        for (double v = 0.0; v <= 10.5; v += 0.01) {
            const double i = oneshot(v);
            if (std::isnan(i)) {
                // Leaving the loop here keeps the channel at the voltage that made it comply, and
                // lastRow at the step just before. The error query further down relies on that
                // held state.
                firstEmptyAt = v;
                break;
            }
            lastRow = i;
        }
        if (range == 1) {
            // The pixel cannot draw 220 mA: range 1 never complies on a healthy pixel.
            EXPECT_TRUE(std::isnan(firstEmptyAt));
            continue;
        }
        ASSERT_FALSE(std::isnan(firstEmptyAt));
        // The largest row lies between the up limit of the ranging (75 % of full scale) and 110 %.
        EXPECT_GT(lastRow, 0.75 * Instrument::kFullScale[static_cast<std::size_t>(range)]);
        EXPECT_LE(lastRow, limit);
        // The channel reports its trip while it is held at the limit, and not after stepping up.
        EXPECT_EQ(ask("smu1 get error"), QByteArray("true\0", 5));
        // No voltage is sent again: the same operating point is judged against the next wider
        // range, so the error has to clear through the range change alone.
        send(QStringLiteral("smu1 set range %1").arg(range - 1));
        EXPECT_EQ(ask("smu1 get error"), QByteArray("false\0", 6));
        send(QStringLiteral("smu1 set range %1").arg(range));
    }
}

TEST_F(InstrumentTest, ShortedPixelTripsRangeOne) {
    InstrumentConfig c = quietConfig();
    // The config array counts from 0, so index 2 is pixel 3, switched by pin 2.
    c.pixels[2].condition = PixelCondition::Shorted;
    Instrument dev(c, clock);
    dev.handle("smartio set value pin 2 True");
    dev.handle("smu1 set enabled 1");
    dev.handle("smu1 set range 1");
    dev.handle("smu1 set voltage 2.0");
    // The trip must show as soon as the voltage is set, before any measurement is asked for.
    EXPECT_EQ(dev.handle("smu1 get error").bytes, QByteArray("true\0", 5));
    EXPECT_EQ(dev.handle("smu1 oneshot 2.0").bytes, "[]\n");
    // A disabled output drives nothing, so nothing trips.
    dev.handle("smu1 set enabled False");
    EXPECT_EQ(dev.handle("smu1 get error").bytes, QByteArray("false\0", 6));
}

TEST_F(InstrumentTest, NoiseFallsWithOversampling) {
    InstrumentConfig c = quietConfig();
    c.noise = 1.0;
    Instrument dev(c, clock);
    // No relay is closed, so the current read at 0 V is noise and nothing else.
    dev.handle("smu1 set enabled 1");
    dev.handle("smu1 set range 5");
    auto spread = [&](int osr) {
        dev.handle(QStringLiteral("smu1 set osr %1").arg(osr));
        double sum = 0, sum2 = 0;
        const int n = 400;
        for (int k = 0; k < n; ++k) {
            const auto m = kRow.match(QString::fromUtf8(dev.handle("smu1 oneshot 0.0").bytes));
            const double i = m.captured("i").toDouble();
            sum += i;
            sum2 += i * i;
        }
        // Standard deviation as the root of the mean square less the squared mean, so a constant
        // offset in the readings drops out.
        return std::sqrt(sum2 / n - (sum / n) * (sum / n));
    };
    const double low = spread(1);
    const double high = spread(9);
    // Guards the ratios below: if both spreads were zero, the division would give NAN.
    EXPECT_GT(low, 0.0);
    // 256 times the samples: a sixteenth of the noise (loosely, for a finite sample).
    EXPECT_GT(low / high, 8.0);
    // The expected ratio is 16, and the two bounds allow a factor of two on either side.
    EXPECT_LT(low / high, 32.0);
}

TEST_F(InstrumentTest, HolderLineReadsOnlyWithBothPortsInDirectionOne) {
    struct Case {
        int port0, port1;
        bool holder;
        QByteArray reply;
    };
    const Case cases[] = {
        {0, 0, true, "0\n"}, {1, 0, true, "0\n"},  {0, 1, true, "0\n"},
        {1, 1, true, "1\n"}, {1, 1, false, "0\n"},
    };
    for (const Case& c : cases) {
        // The board is changed in place, and the next command has to see it without a new
        // Instrument. Both directions are sent for every row, so no row depends on the one before.
        instrument.board().holder = c.holder;
        send(QStringLiteral("smartio set direction ppins 0 %1").arg(c.port0));
        send(QStringLiteral("smartio set direction ppins 1 %1").arg(c.port1));
        EXPECT_EQ(ask("smartio get value pin 15"), c.reply) << c.port0 << c.port1 << c.holder;
    }
}

TEST_F(InstrumentTest, BoardKeepsPinsAndRiser) {
    send("smartio set value pin 11 True");
    send("smartio set value pin 12 True");
    send("smartio set value pin 13 1");
    send("smartio set value pin 14 False");
    // relay() counts from 1 while the pin commands and pin() count from 0, so pin 11 is relay 12.
    // Both "True" and "1" are kept as 1.
    EXPECT_TRUE(instrument.relay(12));
    EXPECT_FALSE(instrument.relay(1));
    EXPECT_EQ(instrument.pin(12), 1);
    EXPECT_EQ(instrument.pin(13), 1);
    EXPECT_EQ(instrument.pin(14), 0);
    EXPECT_EQ(ask("smartio get value pin 11"), "1\n");
    instrument.board().riser_id = 0;
    EXPECT_EQ(ask("smartio get rbid"), "[0]\n");
}

TEST_F(InstrumentTest, OpenLidAnswersMinusOneAndDisablesReadings) {
    instrument.board().lid_open = true;
    EXPECT_EQ(ask("smartio set channel 0"), "-1\n");
    EXPECT_EQ(instrument.selectedChannel(), -1);
    // The pixel commands must still be accepted silently with the lid open; it is the reading that
    // has to be zero.
    lightPixel(1, 5.0);
    EXPECT_EQ(ask("smartio get lux 1").trimmed().toDouble(), 0.0);
}

// Dark noise rounds to counts of 0 or more, and a reading of no light is "0", never "-0".
TEST_F(InstrumentTest, ADarkSensorReadsNoNegativeCounts) {
    InstrumentConfig noisy = quietConfig();
    noisy.noise = 1.0;
    Instrument dev(noisy, clock);
    for (const char* command : {"smartio set channel 0", "smartio set luxenable 1 1", "smartio initlux 1",
                                "smartio set luxres 1 4"})
        dev.handle(command);
    // Noise is random, so many readings are taken. The sign is looked for in the text because a
    // parsed "-0" compares equal to 0 and would slip through.
    for (int i = 0; i < 200; ++i)
        for (const char* command : {"smartio get lux 1", "smartio get white 1"}) {
            const QByteArray reply = dev.handle(command).bytes;
            ASSERT_FALSE(reply.startsWith('-')) << command << ": " << reply.toStdString();
        }
}

TEST_F(InstrumentTest, LightComesOnlyFromTheSelectedEnabledSensorOverALitPixel) {
    lightPixel(1, 5.0); // pixel 1: channel 0, sensor 1
    prepareSensor(0, 1, 0);
    const double lux = ask("smartio get lux 1").trimmed().toDouble();
    // 1000 lx is more than 540 steps of 1.8432 lx, so the step check below works on a real count.
    // It adds 0.5 because a whole count then lands mid-interval, where a tiny rounding error
    // cannot flip the remainder from 0 to nearly 1.
    EXPECT_GT(lux, 1000.0);
    // Quantised to the sensor's resolution (1.8432 lx on code 0).
    EXPECT_NEAR(std::fmod(lux / 1.8432 + 0.5, 1.0), 0.5, 1e-6);
    // Rounding to a step may move the reading away from the true illuminance, but by no more than
    // one step.
    EXPECT_NEAR(lux, instrument.illuminanceAt(0, 1), 1.8432);
    EXPECT_GT(ask("smartio get white 1").trimmed().toInt(), 0);

    struct Case {
        const char* what;
        QStringList commands;
        const char* read;
    };
    // State carries over from row to row, so the order matters. The third row selects channel 0
    // again, and the last enables sensor 1 again, which leaves the open relay as its one cause of
    // darkness.
    const Case dark[] = {
        {"other sensor of the channel (pixel 2, dark)",
         {"smartio set luxenable 0 1", "smartio initlux 0"},
         "smartio get lux 0"},
        {"other channel selected", {"smartio set channel 1"}, "smartio get lux 1"},
        {"sensor disabled", {"smartio set channel 0", "smartio set luxenable 1 0"}, "smartio get lux 1"},
        {"relay off",
         {"smartio set luxenable 1 1", "smartio initlux 1", "smartio set value pin 0 False"},
         "smartio get lux 1"},
    };
    for (const Case& c : dark) {
        // These lists mix answered and silent commands, so they bypass ask and send, which each
        // insist on one kind.
        for (const QString& command : c.commands)
            instrument.handle(command);
        const QByteArray reply = ask(c.read);
        EXPECT_TRUE(kNumberLine.match(QString::fromUtf8(reply)).hasMatch()) << c.what;
        EXPECT_EQ(reply.trimmed().toDouble(), 0.0) << c.what;
    }
}

TEST_F(InstrumentTest, FinerResolutionGivesFinerSteps) {
    lightPixel(3, 2.75); // channel 1, sensor 1
    for (int code : {0, 4, 7}) {
        prepareSensor(1, 1, code);
        const double resolution = Instrument::sensorResolution(code);
        const double lux = ask("smartio get lux 1").trimmed().toDouble();
        // A reading on the sensor's grid is a whole number of steps, so dividing by the step size
        // must give an integer up to rounding.
        const double counts = lux / resolution;
        EXPECT_NEAR(counts, std::round(counts), 1e-6) << code;
    }
    // The step halves with each code: 1.8432 / 2^4 = 0.1152 here, and 1.8432 / 2^7 = 0.0144 for
    // code 7.
    EXPECT_DOUBLE_EQ(Instrument::sensorResolution(4), 0.1152);
    EXPECT_DOUBLE_EQ(Instrument::sensorResolution(7), 0.0144);
}

TEST_F(InstrumentTest, ScheduledFailuresSetInAtTheirSimulatedTimeAndKeepTheAgeing) {
    InstrumentConfig c = quietConfig();
    // Each entry gives the pixel counted from 1, the simulated hours until it fails, and the
    // condition it then takes.
    c.failures = {{3, 1.0, PixelCondition::Shorted}, {5, 2.0, PixelCondition::Dead}};
    SimClock stepped(1.0);
    Instrument dev(c, stepped);
    // Opens the relays of pixels 3 and 5 before closing the wanted one, as otherwise the current
    // of both would be measured together. The chosen relay stays closed afterwards.
    const auto currentOf = [&dev](int pixel) -> double {
        dev.handle("smartio set value pin 2 False");
        dev.handle("smartio set value pin 4 False");
        dev.handle(QStringLiteral("smartio set value pin %1 True").arg(pixel - 1));
        const QByteArray reply = dev.handle("smu1 oneshot 3.0").bytes;
        if (reply == "[]\n")
            return NAN;
        return kRow.match(QString::fromUtf8(reply)).captured("i").toDouble();
    };
    dev.handle("smu1 set enabled 1");
    dev.handle("smu1 set range 1");
    const double fresh3 = currentOf(3);
    const double fresh5 = currentOf(5);
    ASSERT_GT(fresh3, 0.0);
    ASSERT_GT(fresh5, 0.0);
    // The clock counts in seconds. At 1.5 h the failure due at 1 h has set in and the one due at 2
    // h has not, so pixel 3 is shorted while pixel 5 still works.
    stepped.advance(1.5 * 3600.0);
    EXPECT_TRUE(std::isnan(currentOf(3))); // 3 V across a short: beyond range 1
    EXPECT_NEAR(currentOf(5), fresh5, 0.2 * fresh5);
    // Taken while pixel 5 still works, to show later that dying does not reset its accumulated
    // stress.
    const double aged = dev.pixel(5).stressHours();
    // Brings the total to 2.5 h, past the second failure time.
    stepped.advance(3600.0);
    EXPECT_LT(std::abs(currentOf(5)), 1e-9); // open: nothing flows
    EXPECT_EQ(dev.pixel(5).params().condition, PixelCondition::Dead);
    EXPECT_GE(dev.pixel(5).stressHours(), aged);
}

TEST_F(InstrumentTest, LifetimeAgeingFollowsSimulatedTime) {
    lightPixel(5, 5.0); // channel 2, sensor 1
    prepareSensor(2, 1, 0);
    const double freshI = oneshot(5.0);
    const double freshLux = ask("smartio get lux 1").trimmed().toDouble();
    // 200 hours, given in seconds. The relay, voltage and sensor settings stay as they were, so
    // the readings before and after differ through ageing alone.
    clock.advance(200.0 * 3600.0);
    const double agedI = oneshot(5.0);
    const double agedLux = ask("smartio get lux 1").trimmed().toDouble();
    EXPECT_LT(agedLux, 0.8 * freshLux);
    EXPECT_LT(agedI, freshI); // the voltage needed rises, so the current at a held voltage falls
    // Pixels that were off did not age.
    EXPECT_EQ(instrument.pixel(6).ageingFactor(), 1.0);
}

} // namespace
