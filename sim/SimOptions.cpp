/*
 * Turns the simulator's command line, and an optional INI file of pixel parameters, into a filled
 * SimOptions. parse settles help and version first, then the address, switches and numbers, and
 * last the pixels and faults. Pixel settings are layered, so their order matters: the file comes
 * first, then --inverted, then the condition lists, each overwriting what went before. The helpers
 * return false with a message in the caller's string, and parse stops at the first such failure.
 * Failures with a start time are only collected in a list here; they do not touch the pixel
 * parameters.
 */
#include "SimOptions.h"

#include <functional>

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

#include "QuarvelVersion.h"

namespace SimOptionsParser {

namespace {

using Setter = std::function<bool(PixelParams&, const QString&)>;

// The pointer to member lets one function serve all the double fields of PixelParams. Text that is
// not a number leaves the field as it was.
Setter realSetter(double PixelParams::*member) {
    return [member](PixelParams& p, const QString& value) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok)
            p.*member = v;
        return ok;
    };
}

// Built on the first call and shared afterwards. A parameter can be set from the file only if it
// has an entry here, and the lookup is case-sensitive.
const std::map<QString, Setter>& pixelKeys() {
    static const std::map<QString, Setter> keys = {
        {"area_cm2", realSetter(&PixelParams::area_cm2)},
        {"turn_on_v", realSetter(&PixelParams::turn_on_v)},
        {"ideality", realSetter(&PixelParams::ideality)},
        {"series_ohm", realSetter(&PixelParams::series_ohm)},
        {"shunt_ohm", realSetter(&PixelParams::shunt_ohm)},
        {"efficiency_cd_a", realSetter(&PixelParams::efficiency_cd_a)},
        {"rolloff_a_m2", realSetter(&PixelParams::rolloff_a_m2)},
        {"lifetime_h", realSetter(&PixelParams::lifetime_h)},
        {"reference_a_m2", realSetter(&PixelParams::reference_a_m2)},
        {"acceleration", realSetter(&PixelParams::acceleration)},
        {"stretch", realSetter(&PixelParams::stretch)},
        {"drift_v", realSetter(&PixelParams::drift_v)},
        {"inverted",
         [](PixelParams& p, const QString& v) {
             const QString t = v.trimmed().toLower();
             // Other spellings, such as "yes", are refused before the field is written, so they
             // cannot pass for false.
             if (t != "1" && t != "0" && t != "true" && t != "false")
                 return false;
             p.inverted = t == "1" || t == "true";
             return true;
         }},
        {"condition",
         [](PixelParams& p, const QString& v) {
             bool ok = false;
             // Unknown text stores Normal here, but the false result makes applySection stop with
             // an error.
             p.condition = pixelConditionFromText(v, &ok);
             return ok;
         }},
    };
    return keys;
}

// Writes each key of one section to all the targets, which point into the caller's configuration.
// A section absent from the file has no keys and so succeeds without changing anything. Each way
// out calls endGroup, because an open group would become a prefix to the next section's name.
// After a bad value, keys handled earlier stay applied.
bool applySection(QSettings& ini, const QString& section, QList<PixelParams*> targets, QString& error) {
    ini.beginGroup(section);
    const QStringList keys = ini.childKeys();
    for (const QString& key : keys) {
        const auto it = pixelKeys().find(key);
        const QString value = ini.value(key).toString();
        // An unknown key is an error, so that a misspelt parameter does not silently leave the
        // default in force.
        if (it == pixelKeys().end()) {
            error = QStringLiteral("[%1] unknown key %2").arg(section, key);
            ini.endGroup();
            return false;
        }
        for (PixelParams* p : targets) {
            if (!it->second(*p, value)) {
                error = QStringLiteral("[%1] %2: bad value \"%3\"").arg(section, key, value);
                ini.endGroup();
                return false;
            }
        }
    }
    ini.endGroup();
    return true;
}

// Reads numbers separated by commas, ignoring empty parts and spaces: "1, 3,,5" gives 1, 3 and 5.
// Duplicates are kept, which does no harm as the caller only sets the same condition again. On
// failure, pixels still holds the numbers before the bad one.
bool parsePixelList(const QString& text, QList<int>& pixels, QString& error) {
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int p = part.trimmed().toInt(&ok);
        if (!ok || p < 1 || p > Instrument::kPixels) {
            error = QStringLiteral("pixel numbers run from 1 to 12: \"%1\"").arg(text);
            return false;
        }
        pixels << p;
    }
    return true;
}

// "PIXEL:HOURS", several separated by commas ("2:0.5,3:1"): a failure of the given kind.
bool parseFailures(const QString& option, const QStringList& values, PixelCondition condition,
                   QList<ScheduledFailure>& failures, QString& error) {
    for (const QString& value : values) {
        for (const QString& part : value.split(',', Qt::SkipEmptyParts)) {
            const QStringList fields = part.split(':');
            bool pixelOk = false;
            bool hoursOk = false;
            // value() gives an empty string for a missing field, so "2" without a colon fails the
            // checks below instead of indexing past the end.
            const int pixel = fields.value(0).trimmed().toInt(&pixelOk);
            const double hours = fields.value(1).trimmed().toDouble(&hoursOk);
            // "2:0.5:1" is refused for its three fields. The negated comparison also refuses NaN,
            // for which hours < 0.0 would be false.
            if (fields.size() != 2 || !pixelOk || !hoursOk || pixel < 1 || pixel > Instrument::kPixels ||
                !(hours >= 0.0)) {
                error = QStringLiteral("--%1 takes PIXEL:HOURS (pixel 1 to 12, hours 0 or more): \"%2\"")
                            .arg(option, part);
                return false;
            }
            // Appending lets repeated options, and both kinds of failure, build up one list. One
            // pixel may appear in it more than once.
            failures << ScheduledFailure{pixel, hours, condition};
        }
    }
    return true;
}

// Leaves out untouched when the option was not given, so the target's initial value is the real
// default. Both limits are allowed. The number passes through a double, which holds whole numbers
// exactly up to 2^53, about 9e15, and so covers the largest seed of 1e15. For an integer target
// the cast drops the fraction: --week 20.7 gives 20.
template <typename T>
bool parseNumber(const QCommandLineParser& parser, const QString& name, T& out, double min, double max,
                 QString& error) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const double v = parser.value(name).toDouble(&ok);
    if (!ok || v < min || v > max) {
        error = QStringLiteral("--%1 must be a number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    out = static_cast<T>(v);
    return true;
}

} // namespace

// Applies [all] before the numbered sections, whatever their order in the file, so a pixel's own
// value wins. With series_ohm 80 in [all] and 120 in [pixel3], pixel 3 gets 120 and the other
// eleven get 80.
bool applyPixelConfig(const QString& path, InstrumentConfig& config, QString& error) {
    // Checked separately because QSettings takes a file that does not exist for an empty one and
    // reports no error.
    if (!QFileInfo(path).isReadable()) {
        error = QStringLiteral("cannot read pixel config %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        error = QStringLiteral("pixel config %1 is not a valid INI file").arg(path);
        return false;
    }
    QList<PixelParams*> all;
    for (PixelParams& p : config.pixels)
        all << &p;
    // Section names are checked before anything is applied, so an unknown section leaves config
    // unchanged.
    for (const QString& group : ini.childGroups()) {
        if (group != "all" && !group.startsWith("pixel")) {
            error = QStringLiteral("pixel config: unknown section [%1]").arg(group);
            return false;
        }
    }
    if (!applySection(ini, QStringLiteral("all"), all, error))
        return false;
    for (int i = 1; i <= Instrument::kPixels; ++i)
        if (!applySection(ini, QStringLiteral("pixel%1").arg(i),
                          {&config.pixels[static_cast<std::size_t>(i - 1)]}, error))
            return false;
    return true;
}

// Expects the program name as the first argument, as QCommandLineParser does. With Help, text
// holds what to print; with Error, it holds the message, and o may already be partly filled. Only
// Run means that all the checks have passed.
Outcome parse(const QStringList& arguments, SimOptions& o, QString& text) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "quarvel-sim: a simulated Quarvel test system (SMU channel smu1 and test board with twelve\n"
        "LED/OLED pixels) speaking the instrument protocol on TCP, on a pseudo-terminal, and answering\n"
        "the network search. Only loopback addresses (127.0.0.0/8) are served."));
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    parser.addOption(help);
    parser.addOption(version);
    // Of the default values in this table, only that of address is read back. Numeric options go
    // through parseNumber, which ignores them, so a changed default has to be changed in the
    // structure's initial value too, such as week = 20 in BoardConfig.
    parser.addOptions({
        {"address", "TCP address to listen on and to answer the search from (127.x.y.z; default 127.0.0.1)",
         "ip", "127.0.0.1"},
        {"port", "TCP port of the instrument protocol (default 8888)", "port", "8888"},
        {"no-tcp", "Do not listen on TCP."},
        {"serial", "Also serve the protocol on a pseudo-terminal; its device path is printed."},
        {"discovery-port", "UDP port of the network search (default 8889)", "port", "8889"},
        {"no-discovery", "Do not answer the network search."},
        {"log", "Command log file (time stamp, connection, kind, text per line).", "file"},
        {"time-scale", "Simulated seconds per real second, for ageing (default 1)", "factor", "1"},
        {"seed", "Random seed of pixel spread and measurement noise (default 1)", "n", "1"},
        {"latency", "Delay before every reply (default 0)", "ms", "0"},
        {"sample-time",
         "Time per sample of a one-shot, so oversampling costs time as on the hardware (osr n averages "
         "128 x 2^(n-1) samples; default 0)",
         "us", "0"},
        {"noise", "Measurement noise multiplier (0: noise-free; default 1)", "factor", "1"},
        {"spread", "Relative pixel-to-pixel variation (0: identical pixels; default 0.02)", "fraction",
         "0.02"},
        {"board-number", "Serial number field board_number (0-65535; default 1234)", "n", "1234"},
        {"week", "Serial number field week (0-63; default 20)", "n", "20"},
        {"year", "Serial number field year (0-255; 67 and 75 mark a potentiostat; default 23)", "n", "23"},
        {"model", "Serial number field model (0-255; default 2)", "n", "2"},
        {"product", "Serial number field product (0-1023; default 5)", "n", "5"},
        {"riser", "Riser board id (0: none; 70/71: 12 pixels, 65/67: 6, 69: 4; default 70)", "id", "70"},
        {"no-holder", "No device holder fitted (pin 15 reads 0)."},
        {"lid-open", "Sensor lid open (channel selection answers -1)."},
        {"dead", "Dead (open) pixels.", "list"},
        {"weak", "Weak pixels (low efficiency, late turn-on).", "list"},
        {"shorted", "Shorted pixels.", "list"},
        {"short-after",
         "A pixel that shorts after this many simulated hours, as PIXEL:HOURS (repeatable, or several "
         "separated by commas).",
         "pixel:hours"},
        {"open-after",
         "A pixel whose contact opens after this many simulated hours, as PIXEL:HOURS (repeatable, or "
         "several separated by commas).",
         "pixel:hours"},
        {"inverted", "Every pixel mounted inverted (conducts at negative voltage)."},
        {"config", "Pixel parameter file (INI: [all], [pixel1]..[pixel12]).", "file"},
        {"fault",
         "Fault to inject: close, garbage, bad-utf8, silent, stream, trip, away (the system goes away "
         "for --away-for: connections dropped and refused, the serial line silent).",
         "mode"},
        {"away-for", "How long the system stays away with --fault away (default 10)", "s", "10"},
        {"fault-after",
         "Serve this many commands (matching ones with --fault-match) normally before the fault starts "
         "(default 0)",
         "n", "0"},
        {"fault-count", "Number of commands the fault hits (-1: all later ones; default -1)", "n", "-1"},
        {"fault-match", "Only commands beginning with this text are faulted.", "text"},
        {"watch-parent", "Exit when the parent process ends (used by the test fixture)."},
    });

    // parse() only reports problems, where process() would print them and end the program itself.
    if (!parser.parse(arguments)) {
        text = parser.errorText();
        return Outcome::Error;
    }
    // Answered before the values are checked, so --help works even beside a bad --port. An unknown
    // option has already failed above.
    if (parser.isSet(help)) {
        text = parser.helpText();
        return Outcome::Help;
    }
    if (parser.isSet(version)) {
        text = QStringLiteral("quarvel-sim " QUARVEL_VERSION_TEXT "\n");
        return Outcome::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        text = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return Outcome::Error;
    }

    o.address = parser.value("address");
    QHostAddress address;
    bool v4 = false;
    if (!address.setAddress(o.address) || (address.toIPv4Address(&v4) >> 24) != 127 || !v4) {
        text = QStringLiteral("--address must be an IPv4 loopback address (127.x.y.z): %1").arg(o.address);
        return Outcome::Error;
    }
    o.tcp = !parser.isSet("no-tcp");
    o.serial = parser.isSet("serial");
    o.discovery = !parser.isSet("no-discovery");
    o.log_path = parser.value("log");
    o.watch_parent = parser.isSet("watch-parent");
    o.instrument.board.holder = !parser.isSet("no-holder");
    o.instrument.board.lid_open = parser.isSet("lid-open");

    BoardConfig& b = o.instrument.board;
    double awaySeconds = 10;
    // The chain stops at the first bad option, so text names that one. The limits of the serial
    // number fields are full bit widths: 0x3F is six bits for week, 0x3FF ten bits for product.
    if (!parseNumber(parser, "port", o.port, 1, 65535, text) ||
        !parseNumber(parser, "discovery-port", o.discovery_port, 1, 65535, text) ||
        !parseNumber(parser, "time-scale", o.time_scale, 1e-6, 1e12, text) ||
        !parseNumber(parser, "seed", o.instrument.seed, 0, 1e15, text) ||
        !parseNumber(parser, "latency", o.latency_ms, 0, 600000, text) ||
        !parseNumber(parser, "noise", o.instrument.noise, 0, 1e6, text) ||
        !parseNumber(parser, "sample-time", o.instrument.sample_us, 0, 1e6, text) ||
        !parseNumber(parser, "spread", o.instrument.spread, 0, 0.5, text) ||
        !parseNumber(parser, "board-number", b.board_number, 0, 0xFFFF, text) ||
        !parseNumber(parser, "week", b.week, 0, 0x3F, text) ||
        !parseNumber(parser, "year", b.year, 0, 0xFF, text) ||
        !parseNumber(parser, "model", b.model, 0, 0xFF, text) ||
        !parseNumber(parser, "product", b.product, 0, 0x3FF, text) ||
        !parseNumber(parser, "riser", b.riser_id, -1e9, 1e9, text) ||
        !parseNumber(parser, "fault-after", o.faults.after, 0, 1e9, text) ||
        !parseNumber(parser, "fault-count", o.faults.count, -1, 1e9, text) ||
        !parseNumber(parser, "away-for", awaySeconds, 0, 86400, text))
        return Outcome::Error;

    if (parser.isSet("config") && !applyPixelConfig(parser.value("config"), o.instrument, text))
        return Outcome::Error;
    // Can only switch inversion on. Without the option, pixels that the file marks as inverted
    // stay so.
    if (parser.isSet("inverted"))
        for (PixelParams& p : o.instrument.pixels)
            p.inverted = true;
    const std::pair<const char*, PixelCondition> conditions[] = {
        {"dead", PixelCondition::Dead}, {"weak", PixelCondition::Weak}, {"shorted", PixelCondition::Shorted}};
    // The array's order decides, not that of the command line: a pixel in both --dead and
    // --shorted ends up shorted. value() returns the last occurrence of a repeated option, so
    // --dead 1 --dead 2 marks only pixel 2.
    for (const auto& [name, condition] : conditions) {
        if (!parser.isSet(name))
            continue;
        QList<int> pixels;
        if (!parsePixelList(parser.value(name), pixels, text))
            return Outcome::Error;
        // parsePixelList has limited p to 1 to 12, so the index stays within 0 to 11.
        for (int p : pixels)
            o.instrument.pixels[static_cast<std::size_t>(p - 1)].condition = condition;
    }
    // values() returns all occurrences, which is what makes these options repeatable. A contact
    // that opens is represented as Dead.
    if (!parseFailures(QStringLiteral("short-after"), parser.values("short-after"), PixelCondition::Shorted,
                       o.instrument.failures, text) ||
        !parseFailures(QStringLiteral("open-after"), parser.values("open-after"), PixelCondition::Dead,
                       o.instrument.failures, text))
        return Outcome::Error;
    if (parser.isSet("fault")) {
        bool ok = false;
        o.faults.mode = faultModeFromText(parser.value("fault"), &ok);
        if (!ok) {
            text = QStringLiteral("unknown --fault mode: %1").arg(parser.value("fault"));
            return Outcome::Error;
        }
    }
    o.faults.match = parser.value("fault-match");
    // Taken in seconds as a double, so --away-for 2.5 becomes 2500 ms; without the option it is
    // 10000 ms.
    o.faults.away_ms = int(awaySeconds * 1000);
    // The network search does not count as a service of its own, so --no-tcp needs --serial even
    // when discovery is on.
    if (!o.tcp && !o.serial) {
        text = QStringLiteral("nothing to serve: --no-tcp without --serial");
        return Outcome::Error;
    }
    return Outcome::Run;
}

} // namespace SimOptionsParser
