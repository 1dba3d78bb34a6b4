/*
 * Simulates the instrument behind the command set: a voltage channel that drives switched pixels,
 * and light sensors that look at them. handle() first ages the pixels up to the present, then
 * parses the text against a table of command shapes and changes or reads the state. Electrical and
 * light readings both come from channelState(), which is worked out afresh from voltage, range and
 * pins on each call, so they agree with each other. Noise and pixel spread draw on one seeded
 * generator, so the order of the draws is part of what makes a run repeatable.
 */
#include "Instrument.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

#include "WireFormat.h"

namespace {

enum class Cmd {
    SetRange,
    SetOsr,
    SetVoltage,
    SetEnabled,
    Oneshot,
    GetError,
    GetVoltage,
    GetRange,
    GetOsr,
    GetEnabled,
    SetDirection,
    SetPin,
    GetPin,
    GetRiser,
    SetChannel,
    LuxEnable,
    InitLux,
    LuxRes,
    GetLux,
    GetWhite,
    Serial,
    ProductId
};

// Argument kinds: 'i' integer, 'd' number, 'b' boolean ("True"/"False" or 0/1).
struct Shape {
    Cmd cmd;
    const char* words;
    const char* args;
    // Also decides whether a bad argument gets an error text back or is passed over in silence.
    bool replies;
};

// One letter in args stands for one argument. isComplete() reads this table too, so a new entry
// changes how the framer cuts incoming text; a command with a new beginning also needs an entry in
// the framer's split().
const Shape kShapes[] = {
    {Cmd::SetRange, "smu1 set range", "i", false},
    {Cmd::SetOsr, "smu1 set osr", "i", false},
    {Cmd::SetVoltage, "smu1 set voltage", "d", false},
    {Cmd::SetEnabled, "smu1 set enabled", "b", false},
    {Cmd::Oneshot, "smu1 oneshot", "d", true},
    {Cmd::GetError, "smu1 get error", "", true},
    {Cmd::GetVoltage, "smu1 get voltage", "", true},
    {Cmd::GetRange, "smu1 get range", "", true},
    {Cmd::GetOsr, "smu1 get osr", "", true},
    {Cmd::GetEnabled, "smu1 get enabled", "", true},
    {Cmd::SetDirection, "smartio set direction ppins", "ii", false},
    {Cmd::SetPin, "smartio set value pin", "ib", false},
    {Cmd::GetPin, "smartio get value pin", "i", true},
    {Cmd::GetRiser, "smartio get rbid", "", true},
    {Cmd::SetChannel, "smartio set channel", "i", true},
    {Cmd::LuxEnable, "smartio set luxenable", "ii", true},
    {Cmd::InitLux, "smartio initlux", "i", true},
    {Cmd::LuxRes, "smartio set luxres", "ii", true},
    {Cmd::GetLux, "smartio get lux", "i", true},
    {Cmd::GetWhite, "smartio get white", "i", true},
    {Cmd::Serial, "serial", "", true},
    {Cmd::ProductId, "product id", "", true},
};

bool parseInt(const QString& text, long long& out) {
    bool ok = false;
    out = text.toLongLong(&ok);
    if (ok)
        return true;
    // Integers that arrive in a floating form ("1.0") are still integers to the firmware.
    const double d = text.toDouble(&ok);
    // Below 1e15 a double holds integers exactly and the cast cannot overflow: "1e3" gives 1000,
    // while "1.5" is refused.
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        out = static_cast<long long>(d);
        return true;
    }
    return false;
}

bool parseBool(const QString& text, bool& out) {
    if (text == "True" || text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "False" || text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

struct Parsed {
    const Shape* shape = nullptr;
    QStringList args;
    bool argsOk = false;
};

// Three outcomes: no shape for unknown words or a wrong number of tokens, a shape with argsOk
// false for an unreadable argument, and a shape with argsOk true. Ranges are left to handle().
Parsed parse(const QString& command) {
    Parsed p;
    // Splitting on runs of white space makes extra blanks and a trailing line end harmless.
    const QStringList tokens = command.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const Shape& shape : kShapes) {
        const QStringList words = QString::fromLatin1(shape.words).split(' ');
        const int nargs = static_cast<int>(qstrlen(shape.args));
        // "smu1 set range 3" has four tokens, three words and one argument; without the 3 it
        // matches no shape at all.
        if (tokens.size() != words.size() + nargs)
            continue;
        if (tokens.mid(0, words.size()) != words)
            continue;
        p.shape = &shape;
        p.args = tokens.mid(words.size());
        p.argsOk = true;
        for (int i = 0; i < nargs; ++i) {
            long long n = 0;
            bool b = false;
            bool ok = false;
            switch (shape.args[i]) {
            case 'i':
                ok = parseInt(p.args[i], n);
                break;
            case 'd': {
                const double d = p.args[i].toDouble(&ok);
                ok = ok && std::isfinite(d);
                break;
            }
            default:
                ok = parseBool(p.args[i], b);
                break;
            }
            p.argsOk = p.argsOk && ok;
        }
        return p;
    }
    return p;
}

// Converts the text again, since parse() checks the arguments but keeps them as strings. Call it
// only once argsOk holds; a failed conversion would go unnoticed here.
long long intArg(const Parsed& p, int i) {
    long long n = 0;
    parseInt(p.args[i], n);
    return n;
}

bool boolArg(const Parsed& p, int i) {
    bool b = false;
    parseBool(p.args[i], b);
    return b;
}

Instrument::Result reply(QByteArray bytes) {
    Instrument::Result r;
    r.replies = true;
    r.bytes = std::move(bytes);
    return r;
}

// The note reaches the caller even when nothing is sent back, so a refused set command still
// leaves a trace in the log.
Instrument::Result ignored(bool replies, const QString& note) {
    Instrument::Result r;
    r.replies = replies;
    if (replies)
        r.bytes = "error: " + note.toUtf8() + "\n";
    r.note = note;
    return r;
}

} // namespace

Instrument::Instrument(const InstrumentConfig& config, SimClock& clock)
    : config_(config), clock_(clock), random_(config.seed) {
    // Pixels of one substrate differ a little; the seed makes a scenario repeatable.
    std::normal_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < kPixels; ++i) {
        PixelParams p = config.pixels[static_cast<std::size_t>(i)];
        // With a spread of 0.1 and draws of 1, the three factors are 1.05, 1.1 and 1.2. The floor
        // of 0.1 keeps an extreme draw from making efficiency or resistance zero or negative. The
        // draws must keep their order, or the same seed gives other pixels.
        if (config.spread > 0.0) {
            p.turn_on_v *= 1.0 + 0.5 * config.spread * unit(random_);
            p.efficiency_cd_a *= std::max(0.1, 1.0 + config.spread * unit(random_));
            p.series_ohm *= std::max(0.1, 1.0 + 2.0 * config.spread * unit(random_));
        }
        pixels_[static_cast<std::size_t>(i)] = PixelModel(p);
    }
    aged_until_ = clock_.seconds();
}

// Judges the form only: "smu1 set osr 12" is complete although handle() refuses the value, while
// "smu1 set osr" is not.
bool Instrument::isComplete(const QString& command) {
    const Parsed p = parse(command);
    return p.shape && p.argsOk;
}

double Instrument::sensorResolution(int code) {
    // Each code halves the step: 1.8432 at code 0, 0.2304 at code 3. The clamp keeps the shift
    // within range.
    return 1.8432 / static_cast<double>(1 << std::clamp(code, 0, 7));
}

quint64 Instrument::serialNumber(const BoardConfig& b) {
    // Packs the fields from the low end: 16 bits of board number, 6 of week, 8 of year, 8 of model
    // and 10 of product. The masks cut a value that is too large so that it cannot spill into its
    // neighbour. Board 5 in week 2, all else zero, gives hexadecimal 20005.
    return (b.board_number & 0xFFFF) | ((b.week & 0x3F) << 16) | ((b.year & 0xFF) << 22) |
           ((b.model & 0xFF) << 30) | ((b.product & 0x3FF) << 38);
}

double Instrument::gaussian(double sigma) {
    // Returns without a draw when noise is off, as the distribution needs a positive width; the
    // generator then does not advance.
    if (sigma <= 0.0 || config_.noise <= 0.0)
        return 0.0;
    std::normal_distribution<double> d(0.0, sigma * config_.noise);
    return d(random_);
}

// Oversampling setting n averages 128 * 2^(n-1) samples.
double Instrument::samples() const {
    // Setting 1 gives 128 samples and setting 9 gives 32768.
    return 128.0 * std::pow(2.0, osr_ - 1);
}

Instrument::ChannelState Instrument::channelState() const {
    ChannelState s;
    // A disabled channel or a missing holder leaves all currents at zero and the over-range flag
    // down.
    if (!enabled_ || !config_.board.holder)
        return s;
    for (int i = 0; i < kPixels; ++i) {
        if (pins_[static_cast<std::size_t>(i)] == 0)
            continue;
        // The connected pixels lie in parallel: each is solved at the full channel voltage and
        // their currents add up. A negative junction current is taken as zero, since it makes no
        // light.
        const OperatingPoint op = pixels_[static_cast<std::size_t>(i)].solve(voltage_);
        s.current += op.current;
        s.junction[static_cast<std::size_t>(i)] = std::max(0.0, op.junction);
    }
    const double limit = kFullScale[static_cast<std::size_t>(range_)] * kRangeHeadroom;
    if (std::fabs(s.current) > limit) {
        // The channel holds the current at its limit; the pixels share what it lets through.
        const double scale = limit / std::fabs(s.current);
        // If the pixels ask for four times the limit, the scale is 0.25 and each junction current
        // falls to a quarter. The sign of the total is kept.
        s.current = std::copysign(limit, s.current);
        for (double& j : s.junction)
            j *= scale;
        s.overRange = true;
    }
    return s;
}

// Charges the time since the last call to the state that held during it, so it must run before a
// command changes voltage, pins or range.
void Instrument::advanceAgeing() {
    const double now = clock_.seconds();
    const double hours = (now - aged_until_) / 3600.0;
    aged_until_ = now;
    if (hours > 0.0) {
        const ChannelState s = channelState();
        for (int i = 0; i < kPixels; ++i)
            pixels_[static_cast<std::size_t>(i)].age(hours, s.junction[static_cast<std::size_t>(i)]);
    }
    // Checked even when no time has passed, so a failure due at hour 0 is there from the first
    // command. Pixel numbers in the plan count from 1, the array from 0.
    for (const ScheduledFailure& failure : config_.failures)
        if (now / 3600.0 >= failure.after_h)
            pixels_[static_cast<std::size_t>(failure.pixel - 1)].setCondition(failure.condition);
}

double Instrument::illuminanceAt(int channel, int number) const {
    if (channel < 0 || channel >= kChannels || number < 0 || number > 1)
        return 0.0;
    // Sensor 1 of a channel sits over the odd pixel, sensor 0 over the even one.
    const int pixel = 2 * channel + (number == 1 ? 1 : 2);
    // Channel 2 maps sensor 1 to pixel 5 and sensor 0 to pixel 6, at indexes 4 and 5.
    const ChannelState s = channelState();
    return pixels_[static_cast<std::size_t>(pixel - 1)].illuminance(
        s.junction[static_cast<std::size_t>(pixel - 1)]);
}

Instrument::Result Instrument::oneshot(double volts) {
    // The voltage stays set after the measurement, so later light readings and ageing use it.
    voltage_ = volts;
    const ChannelState s = channelState();
    if (s.overRange) {
        // An empty list stands for a reading beyond the range; the measurement still takes its
        // full time.
        Result r = reply("[]\n");
        r.busyMs = static_cast<int>(samples() * config_.sample_us / 1000.0);
        return r;
    }
    // Averaging lowers the noise with the square root of the samples: setting 5 takes 2048,
    // sixteen times the base, so the noise is a quarter.
    const double scale = 1.0 / std::sqrt(samples() / 128.0);
    const double fullScale = kFullScale[static_cast<std::size_t>(range_)];
    const double measuredI = s.current + gaussian(5e-5 * fullScale * scale);
    const double measuredV = volts + gaussian(1e-4 * scale);
    Result r = reply("[" + WireFormat::reading(measuredV) + "," + WireFormat::reading(measuredI) + "]\n");
    // At setting 3 and a sample_us of 100, 512 samples give 51.2, cut to 51 ms.
    r.busyMs = static_cast<int>(samples() * config_.sample_us / 1000.0);
    return r;
}

Instrument::Result Instrument::readLight(int number, bool white) {
    if (number < 0 || number > 1)
        return ignored(true, QStringLiteral("no such sensor"));
    // Without a selected channel, or with a sensor not enabled and initialised, the answer is a
    // plain 0 and not an error, so the caller cannot tell it from darkness.
    if (channel_ < 0)
        return reply("0\n");
    const Sensor& sensor = sensors_[static_cast<std::size_t>(channel_)][static_cast<std::size_t>(number)];
    if (!sensor.enabled || !sensor.initialised)
        return reply("0\n");
    const double resolution = sensorResolution(sensor.resolution);
    const double lux = illuminanceAt(channel_, number) * (white ? kWhitePerLux : 1.0);
    // A count of dark noise now and then, as the real sensor gives. A count is never negative, nor
    // the negative zero that rounding a little dark noise below zero gives.
    const double counts =
        std::clamp(std::round(lux / resolution + gaussian(0.5)), 0.0, static_cast<double>(kSensorCounts)) +
        0.0;
    // White is answered in raw counts, lux in counts times the step. At code 0 and without noise,
    // 100 lux is 54.25 steps, rounds to 54 counts and reads back as 99.5328.
    if (white)
        return reply(WireFormat::integer(static_cast<long long>(counts)) + "\n");
    return reply(WireFormat::exact(counts * resolution) + "\n");
}

Instrument::Result Instrument::handle(const QString& command) {
    // Comes before parsing, so even an unknown command moves the pixels' age forward.
    advanceAgeing();
    const Parsed p = parse(command);
    if (!p.shape) {
        // No shape says whether an answer is due, so an unknown text is always answered with an
        // error.
        Result r = ignored(true, QStringLiteral("unknown command"));
        r.recognised = false;
        return r;
    }
    if (!p.argsOk)
        return ignored(p.shape->replies, QStringLiteral("bad argument"));

    switch (p.shape->cmd) {
    case Cmd::SetRange: {
        const long long n = intArg(p, 0);
        if (n < 1 || n > kRanges)
            return ignored(false, QStringLiteral("range out of bounds"));
        range_ = static_cast<int>(n);
        return {};
    }
    case Cmd::SetOsr: {
        const long long n = intArg(p, 0);
        if (n < 1 || n > 9)
            return ignored(false, QStringLiteral("osr out of bounds"));
        osr_ = static_cast<int>(n);
        return {};
    }
    case Cmd::SetVoltage:
        // Stored even while the channel is disabled; it drives the pixels once the channel is
        // enabled.
        voltage_ = p.args[0].toDouble();
        return {};
    case Cmd::SetEnabled:
        enabled_ = boolArg(p, 0);
        return {};
    case Cmd::Oneshot:
        return oneshot(p.args[0].toDouble());
    case Cmd::GetError:
        // The flag is up while the channel is held at its current limit.
        return reply(channelState().overRange ? QByteArray("true\0", 5) : QByteArray("false\0", 6));
    case Cmd::GetVoltage:
        return reply(WireFormat::exact(voltage_) + "\n");
    case Cmd::GetRange:
        return reply(WireFormat::integer(range_) + "\n");
    case Cmd::GetOsr:
        return reply(WireFormat::integer(osr_) + "\n");
    case Cmd::GetEnabled:
        return reply(WireFormat::integer(enabled_ ? 1 : 0) + "\n");
    case Cmd::SetDirection: {
        const long long port = intArg(p, 0);
        const long long dir = intArg(p, 1);
        if (port < 0 || port > 1 || dir < 0 || dir > 1)
            return ignored(false, QStringLiteral("no such port or direction"));
        directions_[static_cast<std::size_t>(port)] = static_cast<int>(dir);
        return {};
    }
    case Cmd::SetPin: {
        const long long pin = intArg(p, 0);
        // Pin 15 can be read but not written: GetPin derives it from the holder and the port
        // directions.
        if (pin < 0 || pin > 14)
            return ignored(false, QStringLiteral("pin not writable"));
        pins_[static_cast<std::size_t>(pin)] = boolArg(p, 1) ? 1 : 0;
        return {};
    }
    case Cmd::GetPin: {
        const long long pin = intArg(p, 0);
        if (pin < 0 || pin > 15)
            return ignored(true, QStringLiteral("no such pin"));
        if (pin == 15) {
            // The riser line reads back only while both ports are switched to input.
            const bool readable = directions_[0] == 1 && directions_[1] == 1;
            return reply(readable && config_.board.holder ? "1\n" : "0\n");
        }
        return reply(WireFormat::integer(pins_[static_cast<std::size_t>(pin)]) + "\n");
    }
    case Cmd::GetRiser:
        return reply("[" + WireFormat::integer(config_.board.riser_id) + "]\n");
    case Cmd::SetChannel: {
        const long long c = intArg(p, 0);
        if (c < 0 || c >= kChannels)
            return ignored(true, QStringLiteral("no such channel"));
        if (config_.board.lid_open) {
            // An open lid also drops the earlier selection: light then reads 0 and sensor commands
            // are refused until a channel is selected with the lid closed. The sensors keep their
            // settings.
            channel_ = -1;
            return reply("-1\n");
        }
        channel_ = static_cast<int>(c);
        return reply(WireFormat::integer(c) + "\n");
    }
    case Cmd::LuxEnable:
    case Cmd::InitLux:
    case Cmd::LuxRes: {
        const long long s = intArg(p, 0);
        if (s < 0 || s > 1)
            return ignored(true, QStringLiteral("no such sensor"));
        if (channel_ < 0)
            return ignored(true, QStringLiteral("no channel selected"));
        // Settings belong to a channel and sensor pair, so each pair has to be enabled and then
        // initialised by itself.
        Sensor& sensor = sensors_[static_cast<std::size_t>(channel_)][static_cast<std::size_t>(s)];
        if (p.shape->cmd == Cmd::LuxEnable) {
            sensor.enabled = intArg(p, 1) != 0;
            // Switching a sensor off loses its initialisation; enabling it again is not enough to
            // get readings.
            if (!sensor.enabled)
                sensor.initialised = false;
        } else if (p.shape->cmd == Cmd::InitLux) {
            if (!sensor.enabled)
                return ignored(true, QStringLiteral("sensor not enabled"));
            sensor.initialised = true;
        } else {
            const long long code = intArg(p, 1);
            if (code < 0 || code > 7)
                return ignored(true, QStringLiteral("no such resolution"));
            sensor.resolution = static_cast<int>(code);
        }
        return reply("0\n");
    }
    case Cmd::GetLux:
        return readLight(static_cast<int>(intArg(p, 0)), false);
    case Cmd::GetWhite:
        return readLight(static_cast<int>(intArg(p, 0)), true);
    case Cmd::Serial:
        return reply(QByteArray::number(serialNumber(config_.board), 16).toUpper() + "\n");
    case Cmd::ProductId:
        // Sent without a line end, unlike the serial number, so a reader cannot wait for one here.
        return reply("Q-350");
    }
    return ignored(true, QStringLiteral("unknown command"));
}
