// Scenario options and the pixel parameter file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CommandFramer.h"
#include "SimOptions.h"

namespace {

// Checks how command-line arguments and a pixel file become a SimOptions, calling the parser
// directly without starting a simulator. parsed() serves argument lists that must be accepted and
// returns the filled options; tests of refused input call the parser themselves and look at the
// outcome and the message text. writeFile() supplies the parameter files from a temporary
// directory, which must outlive the parse. The last test covers CommandFramer, which cuts joined
// command text apart.
SimOptions parsed(const QStringList& args) {
    SimOptions o;
    QString text;
    // The first entry takes the place of the program name, as in argv; the options follow it.
    const auto outcome = SimOptionsParser::parse(QStringList{"quarvel-sim"} + args, o, text);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(outcome, SimOptionsParser::Outcome::Run) << text.toStdString();
    return o;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    // The file is flushed and closed when f goes out of scope, so its text is complete before the
    // caller parses it.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

TEST(SimOptions, DefaultsMatchTheRunScript) {
    // With no arguments the values are the defaults that the other tests rely on, such as riser 70
    // for the "[70]" reply.
    const SimOptions o = parsed({});
    EXPECT_EQ(o.address, "127.0.0.1");
    EXPECT_EQ(o.port, 8888);
    EXPECT_EQ(o.discovery_port, 8889);
    EXPECT_TRUE(o.tcp);
    EXPECT_FALSE(o.serial);
    EXPECT_TRUE(o.discovery);
    EXPECT_EQ(o.time_scale, 1.0);
    EXPECT_EQ(o.instrument.board.riser_id, 70);
    EXPECT_TRUE(o.instrument.board.holder);
    EXPECT_FALSE(o.instrument.board.lid_open);
    EXPECT_EQ(o.faults.mode, FaultMode::None);
}

TEST(SimOptions, ScenarioFlagsReachTheInstrumentConfig) {
    const SimOptions o = parsed({"--address",      "127.0.0.9",  "--time-scale",  "60",
                                 "--log",          "x.log",      "--riser",       "65",
                                 "--no-holder",    "--lid-open", "--dead",        "1,2",
                                 "--weak",         "5",          "--shorted",     "12",
                                 "--board-number", "4321",       "--year",        "75",
                                 "--seed",         "7",          "--latency",     "30",
                                 "--fault",        "garbage",    "--fault-after", "3",
                                 "--fault-count",  "2",          "--fault-match", "smu1 oneshot",
                                 "--inverted",     "--serial",   "--no-tcp",      "--no-discovery",
                                 "--sample-time",  "2.5"});
    EXPECT_EQ(o.instrument.sample_us, 2.5);
    EXPECT_EQ(o.address, "127.0.0.9");
    EXPECT_EQ(o.time_scale, 60.0);
    EXPECT_EQ(o.log_path, "x.log");
    EXPECT_EQ(o.instrument.board.riser_id, 65);
    EXPECT_FALSE(o.instrument.board.holder);
    EXPECT_TRUE(o.instrument.board.lid_open);
    // Options number pixels from one and the array from zero: --dead 1,2 sets entries 0 and 1 and
    // leaves entry 2 normal.
    EXPECT_EQ(o.instrument.pixels[0].condition, PixelCondition::Dead);
    EXPECT_EQ(o.instrument.pixels[1].condition, PixelCondition::Dead);
    EXPECT_EQ(o.instrument.pixels[2].condition, PixelCondition::Normal);
    EXPECT_EQ(o.instrument.pixels[4].condition, PixelCondition::Weak);
    EXPECT_EQ(o.instrument.pixels[11].condition, PixelCondition::Shorted);
    // --inverted takes no pixel list; it is checked here on a pixel that no other option names.
    EXPECT_TRUE(o.instrument.pixels[7].inverted);
    EXPECT_EQ(o.instrument.board.board_number, 4321u);
    EXPECT_EQ(o.instrument.board.year, 75u);
    EXPECT_EQ(o.instrument.seed, 7u);
    EXPECT_EQ(o.latency_ms, 30);
    EXPECT_EQ(o.faults.mode, FaultMode::Garbage);
    EXPECT_EQ(o.faults.after, 3);
    EXPECT_EQ(o.faults.count, 2);
    EXPECT_EQ(o.faults.match, "smu1 oneshot");
    EXPECT_TRUE(o.serial);
    // --no-tcp is accepted here because --serial leaves another way in; alone it is refused.
    EXPECT_FALSE(o.tcp);
    EXPECT_FALSE(o.discovery);
}

TEST(SimOptions, FailuresMidTestNameAPixelAndTheSimulatedHours) {
    const SimOptions o =
        parsed({"--short-after", "2:0.5,4:1", "--open-after", "3:2", "--short-after", "7:0"});
    // Stops the test before the entries below are indexed if the count is wrong.
    ASSERT_EQ(o.instrument.failures.size(), 4);
    const auto is = [](const ScheduledFailure& f, int pixel, double hours, PixelCondition condition) {
        return f.pixel == pixel && f.after_h == hours && f.condition == condition;
    };
    EXPECT_TRUE(is(o.instrument.failures[0], 2, 0.5, PixelCondition::Shorted));
    EXPECT_TRUE(is(o.instrument.failures[1], 4, 1.0, PixelCondition::Shorted));
    // Repeated options add up, and shorts come before opens whatever their order on the command
    // line: 7:0 was given last but stands ahead of 3:2. The entries keep the pixel number counted
    // from one.
    EXPECT_TRUE(is(o.instrument.failures[2], 7, 0.0, PixelCondition::Shorted));
    EXPECT_TRUE(is(o.instrument.failures[3], 3, 2.0, PixelCondition::Dead));
    // Until then the pixels are as configured.
    EXPECT_EQ(o.instrument.pixels[1].condition, PixelCondition::Normal);
}

TEST(SimOptions, RefusesWhatItCannotServeSafely) {
    // Apart from the unknown fault name and the stray word, these are addresses not written as
    // IPv4 loopback (even the name localhost), numbers out of range (pixels run from 1 to 12, the
    // year ends at 255), malformed lists or times, and --no-tcp with no serial line to replace it.
    const QStringList refused[] = {
        {"--address", "10.0.0.5"},
        {"--address", "::1"},
        {"--address", "localhost"},
        {"--port", "0"},
        {"--dead", "0"},
        {"--weak", "1,x"},
        {"--fault", "explode"},
        {"--time-scale", "-1"},
        {"--short-after", "2"},
        {"--short-after", "13:1"},
        {"--open-after", "3:-1"},
        {"--open-after", "3:x"},
        {"--year", "256"},
        {"--no-tcp"},
        {"stray"},
    };
    for (const QStringList& args : refused) {
        SimOptions o;
        QString text;
        EXPECT_EQ(SimOptionsParser::parse(QStringList{"quarvel-sim"} + args, o, text),
                  SimOptionsParser::Outcome::Error)
            << args.join(' ').toStdString();
        // A refusal must also say why.
        EXPECT_FALSE(text.isEmpty());
    }
}

TEST(SimOptions, PixelFileSetsAllThenSinglePixels) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "pixels.ini",
                                   "[all]\nturn_on_v=2.9\nefficiency_cd_a=12.5\n"
                                   "[pixel4]\ncondition=weak\nseries_ohm=120\ninverted=true\n");
    // The file and the command line act together: pixel 6 takes its [all] values from the file and
    // its dead condition from the option.
    const SimOptions o = parsed({"--config", path, "--dead", "6"});
    for (int i = 0; i < 12; ++i) {
        // Pixel 4 is included: its own section does not name these two keys, so the [all] values
        // stay in force.
        EXPECT_DOUBLE_EQ(o.instrument.pixels[static_cast<std::size_t>(i)].turn_on_v, 2.9) << i;
        EXPECT_DOUBLE_EQ(o.instrument.pixels[static_cast<std::size_t>(i)].efficiency_cd_a, 12.5) << i;
    }
    EXPECT_EQ(o.instrument.pixels[3].condition, PixelCondition::Weak);
    EXPECT_DOUBLE_EQ(o.instrument.pixels[3].series_ohm, 120.0);
    EXPECT_TRUE(o.instrument.pixels[3].inverted);
    // The neighbour of pixel 4 shows that a numbered section touches its own pixel only.
    EXPECT_FALSE(o.instrument.pixels[2].inverted);
    EXPECT_EQ(o.instrument.pixels[5].condition, PixelCondition::Dead);

    struct Bad {
        const char* text;
        const char* reason;
    };
    // A misspelt key such as turn_on for turn_on_v must stop the start, or the pixel would
    // silently keep its default.
    const Bad bad[] = {
        {"[all]\nturn_on=2.9\n", "unknown key"},
        {"[pixel2]\nideality=high\n", "bad value"},
        {"[pixel3]\ncondition=melted\n", "bad value"},
        {"[board]\nriser=3\n", "unknown section"},
    };
    for (const Bad& b : bad) {
        SimOptions o;
        QString text;
        // Opening bad.ini for writing truncates it, so each case is parsed without the text of the
        // one before.
        EXPECT_EQ(
            SimOptionsParser::parse({"quarvel-sim", "--config", writeFile(dir, "bad.ini", b.text)}, o, text),
            SimOptionsParser::Outcome::Error);
        EXPECT_TRUE(text.contains(b.reason)) << text.toStdString();
    }
    SimOptions o2;
    QString text;
    EXPECT_EQ(SimOptionsParser::parse({"quarvel-sim", "--config", dir.filePath("missing.ini")}, o2, text),
              SimOptionsParser::Outcome::Error);
}

TEST(CommandFramer, SplitsCommandsThatRanTogether) {
    // No separator stands between the two: the first command ends where its number 2 meets the
    // next command word.
    EXPECT_EQ(CommandFramer::split("smu1 set range 2smu1 oneshot 2.5"),
              (QStringList{"smu1 set range 2", "smu1 oneshot 2.5"}));
    EXPECT_EQ(CommandFramer::split("smartio set value pin 3 Truesmartio get lux 1serial"),
              (QStringList{"smartio set value pin 3 True", "smartio get lux 1", "serial"}));
    // Not whole commands: left for the caller to take as one text.
    EXPECT_TRUE(CommandFramer::split("smu1 oneshot").isEmpty());
    // A valid command at the end does not rescue the text: an unknown beginning makes the whole
    // split come back empty.
    EXPECT_TRUE(CommandFramer::split("hello smu1 get error").isEmpty());
}

} // namespace
