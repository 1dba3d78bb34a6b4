// The headless runner's own logic: command line, profile-to-settings conversion, progress figures.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "AnalyseCommand.h"
#include "CliOptions.h"
#include "DiscoverCommand.h"
#include "Progress.h"
#include "QuarvelVersion.h"
#include "common/Errors.h"
#include "models/ProfileSettings.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"

namespace {

// A refused command line still reports the command it recognised, so each row checks the command
// and the presence of an error separately. "ivl" without a profile gives Ivl plus an error, while
// an empty line or the unknown "sweep" gives None plus an error.
TEST(CliOptions, ParsesCommandsAndRefusesWhatItCannotUse) {
    struct Case {
        QStringList args;
        CliOptions::Command command;
        bool error;
    };
    // Help and Version replace the command they are given with, and the checks for required
    // options are then skipped: "lifetime --version" has neither profile nor address and is still
    // no error. The resume rows show the same for --resume, which takes the place of both
    // --profile and --address but is refused for ivl.
    const QVector<Case> cases{
        {{"discover"}, CliOptions::Command::Discover, false},
        {{"ivl", "--profile", "a.ini", "--address", "127.0.0.2"}, CliOptions::Command::Ivl, false},
        {{"lifetime", "--profile=a.ini", "--address=COM3", "--directory", "/d", "--device", ""},
         CliOptions::Command::Lifetime,
         false},
        {{"--help"}, CliOptions::Command::Help, false},
        {{"ivl", "--help"}, CliOptions::Command::Help, false},
        {{}, CliOptions::Command::None, true},
        {{"sweep"}, CliOptions::Command::None, true},
        {{"ivl", "--address", "127.0.0.2"}, CliOptions::Command::Ivl, true}, // no profile
        {{"ivl", "--profile", "a.ini"}, CliOptions::Command::Ivl, true},     // no address
        {{"ivl", "--profile", "a.ini", "--address"}, CliOptions::Command::Ivl, true},
        {{"ivl", "--profile", "a.ini", "--address", "x", "--bogus"}, CliOptions::Command::Ivl, true},
        {{"discover", "--address", "x"}, CliOptions::Command::Discover, true},
        {{"--version"}, CliOptions::Command::Version, false},
        {{"lifetime", "--version"}, CliOptions::Command::Version, false},
        {{"help"}, CliOptions::Command::Help, false},
        {{"-h"}, CliOptions::Command::Help, false},
        {{"discover", "--json"}, CliOptions::Command::Discover, false},
        {{"ivl", "--profile", "a.ini", "--address", "x", "--json"}, CliOptions::Command::Ivl, true},
        {{"discover", "more"}, CliOptions::Command::Discover, true},
        // Options may come before the command too.
        {{"--profile", "a.ini", "--address", "x", "ivl"}, CliOptions::Command::Ivl, false},
        {{"switch-off", "--address", "127.0.0.2"}, CliOptions::Command::SwitchOff, false},
        {{"switch-off"}, CliOptions::Command::SwitchOff, true},
        {{"switch-off", "--address", "x", "--profile", "a.ini"}, CliOptions::Command::SwitchOff, true},
        {{"lifetime", "--resume", "r.json"}, CliOptions::Command::Lifetime, false},
        {{"lifetime", "--resume", "r.json", "--plot", "p.png"}, CliOptions::Command::Lifetime, false},
        // A resumed test runs on its record's settings, address and files.
        {{"lifetime", "--resume", "r.json", "--address", "x"}, CliOptions::Command::Lifetime, true},
        {{"lifetime", "--resume", "r.json", "--profile", "a.ini"}, CliOptions::Command::Lifetime, true},
        {{"ivl", "--resume", "r.json"}, CliOptions::Command::Ivl, true},
    };
    for (const Case& c : cases) {
        // The program name goes first, as in argv, so the row with no arguments still hands parse
        // a list of one entry.
        const CliOptions o = CliOptions::parse(QStringList{"quarvel-cli"} + c.args);
        EXPECT_EQ(o.command, c.command) << c.args.join(' ').toStdString();
        // Only the presence of an error is compared here; the exact wording is held by the next
        // test.
        EXPECT_EQ(!o.error.isEmpty(), c.error)
            << c.args.join(' ').toStdString() << ": " << o.error.toStdString();
    }
    // An empty value and a missing option must stay apart: --device "" gives a device that is set
    // and empty, while --directory, which is not given, has no value at all. Both ways of writing
    // a value, "--profile=p.ini" and "--address COM3", are mixed on purpose.
    const CliOptions o = CliOptions::parse(
        {"quarvel-cli", "lifetime", "--profile=p.ini", "--address", "COM3", "--device", ""});
    EXPECT_EQ(o.profile, QStringLiteral("p.ini"));
    EXPECT_EQ(o.address, QStringLiteral("COM3"));
    // This has to be an ASSERT because the next line dereferences the optional, which is undefined
    // when it holds nothing.
    ASSERT_TRUE(o.device.has_value());
    EXPECT_TRUE(o.device->isEmpty());
    EXPECT_FALSE(o.directory.has_value());
    EXPECT_FALSE(o.json);
    EXPECT_TRUE(CliOptions::parse({"quarvel-cli", "discover", "--json"}).json);

    // analyse takes its files in the order given, "--" before a name that begins with a dash.
    const CliOptions a =
        CliOptions::parse({"quarvel-cli", "analyse", "--json", "b.csv", "--reference-luminance", "100",
                           "a.csv", "--acceleration=1.7", "--", "-c.csv"});
    EXPECT_EQ(a.command, CliOptions::Command::Analyse);
    EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_TRUE(a.json);
    // The options stand between the files, so this also proves that 100 was taken as the value of
    // --reference-luminance and not as a file name.
    EXPECT_EQ(a.files, (QStringList{"b.csv", "a.csv", "-c.csv"}));
    EXPECT_EQ(a.reference_luminance, 100.0);
    EXPECT_EQ(a.acceleration, 1.7);
    const CliOptions plain = CliOptions::parse({"quarvel-cli", "analyse", "a.csv"});
    EXPECT_TRUE(plain.error.isEmpty());
    EXPECT_FALSE(plain.json || plain.reference_luminance || plain.acceleration || plain.turn_on_luminance ||
                 plain.l0_rows);
    // These two options are accepted one without the other and without a reference, unlike
    // --reference-luminance and --acceleration, which are refused unless both are given.
    const CliOptions chosen =
        CliOptions::parse({"quarvel-cli", "analyse", "--turn-on-luminance", "0.5", "--l0-rows=4", "a.csv"});
    EXPECT_TRUE(chosen.error.isEmpty()) << chosen.error.toStdString();
    EXPECT_EQ(chosen.turn_on_luminance, 0.5);
    EXPECT_EQ(chosen.l0_rows, 4);
}

// Scripts read these messages; they are the runner's own, not the option parser's.
TEST(CliOptions, RefusalsSayWhatIsWrongInTheRunnersWords) {
    // Several rows fix which check comes first. "ivl --profile" also lacks an address, but the
    // missing value is what gets reported. The rows with a reference luminance of 0 or inf also
    // give an acceleration, since otherwise the message about the pair would come instead of the
    // one about the value.
    const std::vector<std::pair<QStringList, QString>> cases{
        {{}, "No command given."},
        {{"sweep"}, "Unknown command \"sweep\"."},
        {{"ivl", "--profile", "a.ini", "--address"}, "Option --address needs a value."},
        {{"ivl", "--profile"}, "Option --profile needs a value."},
        {{"ivl", "--profile", "a.ini", "--address", "x", "--bogus"}, "Unknown argument \"--bogus\"."},
        {{"ivl", "--profile", "a.ini", "--address", "x", "--bogus=1"}, "Unknown argument \"--bogus=1\"."},
        {{"ivl", "--profile", "a.ini", "--address", "x", "extra"}, "Unknown argument \"extra\"."},
        {{"discover", "--device", "d"}, "Option --device does not apply to discover."},
        {{"ivl", "--address", "x"}, "No profile given (--profile FILE.ini)."},
        {{"lifetime", "--profile", "a.ini"}, "No instrument address given (--address ADDR)."},
        {{"lifetime", "--profile", "a.ini", "--address", "x", "--json"},
         "Option --json applies only to discover and analyse."},
        {{"analyse"}, "No data file given (analyse FILE...)."},
        {{"analyse", "a.csv", "--profile", "p.ini"}, "Option --profile does not apply to analyse."},
        {{"discover", "--acceleration", "1.7"}, "Option --acceleration applies only to analyse."},
        {{"ivl", "--profile", "a.ini", "--address", "x", "--reference-luminance", "100"},
         "Option --reference-luminance applies only to analyse."},
        {{"analyse", "a.csv", "--reference-luminance", "100"},
         "Options --reference-luminance and --acceleration go together."},
        {{"analyse", "a.csv", "--acceleration", "1.7"},
         "Options --reference-luminance and --acceleration go together."},
        {{"analyse", "a.csv", "--reference-luminance", "0", "--acceleration", "1.7"},
         "The reference luminance must be a number above 0 (cd/m^2)."},
        {{"analyse", "a.csv", "--reference-luminance", "inf", "--acceleration", "1.7"},
         "The reference luminance must be a number above 0 (cd/m^2)."},
        {{"analyse", "a.csv", "--reference-luminance", "100", "--acceleration", "fast"},
         "The acceleration must be a number."},
        {{"analyse", "a.csv", "--acceleration"}, "Option --acceleration needs a value."},
        {{"analyse", "a.csv", "--turn-on-luminance", "-1"},
         "The turn-on luminance must be a number above 0 (cd/m^2)."},
        {{"analyse", "a.csv", "--l0-rows", "0"},
         "The number of rows of L0 must be a whole number of 1 or more."},
        {{"analyse", "a.csv", "--l0-rows", "2.5"},
         "The number of rows of L0 must be a whole number of 1 or more."},
        {{"discover", "--l0-rows", "3"}, "Option --l0-rows applies only to analyse."},
    };
    // The whole text is compared, so a line with several things wrong must still yield exactly one
    // message. Changing a word in the parser means changing it here, and in the scripts that read
    // it.
    for (const auto& [args, message] : cases)
        EXPECT_EQ(CliOptions::parse(QStringList{"quarvel-cli"} + args).error, message)
            << args.join(' ').toStdString();
    // The two literals are joined at compile time, so QUARVEL_VERSION_TEXT has to be a macro that
    // expands to a string literal.
    EXPECT_EQ(CliOptions::versionLine(), QStringLiteral("quarvel-cli " QUARVEL_VERSION_TEXT));
}

TEST(DiscoverCommand, JsonNamesTransportAndAnsweringAddress) {
    // A board number and an address are all that is stored per system, so the transport has to be
    // worked out from the address text. A Linux device path, an IPv4 address and a Windows COM
    // name are all tried in one run, whatever platform the test runs on.
    SearchResult found;
    found.insert(4711, QStringLiteral("/dev/ttyACM0"));
    found.insert(77, QStringLiteral("127.0.0.5"));
    found.insert(12, QStringLiteral("COM5"));
    SearchNotes notes;
    notes.permission_denied.append({QStringLiteral("/dev/ttyACM1"), QStringLiteral("Permission denied")});

    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(DiscoverCommand::jsonDocument(found, notes), &error);
    // A failed parse gives a null document whose lookups quietly return 0 and empty strings, so
    // the test stops here rather than report a row of misleading mismatches.
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray systems = document.object().value(QStringLiteral("systems")).toArray();
    ASSERT_EQ(systems.size(), 3);
    // The checks below go by position and expect the order of the inserts above: 4711, 77, 12.
    // Sorting the output by ascending board number would break them.
    const QJsonObject usb = systems.at(0).toObject();
    EXPECT_EQ(usb.value(QStringLiteral("board_number")).toInt(), 4711);
    EXPECT_EQ(usb.value(QStringLiteral("address")).toString(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(usb.value(QStringLiteral("transport")).toString(), QStringLiteral("serial"));
    // For a serial system the key is left out altogether, not written as null, so a reader can
    // test for its presence.
    EXPECT_FALSE(usb.contains(QStringLiteral("answering_address")));
    const QJsonObject network = systems.at(1).toObject();
    EXPECT_EQ(network.value(QStringLiteral("board_number")).toInt(), 77);
    EXPECT_EQ(network.value(QStringLiteral("transport")).toString(), QStringLiteral("network"));
    EXPECT_EQ(network.value(QStringLiteral("answering_address")).toString(), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(systems.at(2).toObject().value(QStringLiteral("transport")).toString(),
              QStringLiteral("serial"));
    const QJsonArray denied = document.object().value(QStringLiteral("permission_denied")).toArray();
    ASSERT_EQ(denied.size(), 1);
    EXPECT_EQ(denied.at(0).toObject().value(QStringLiteral("port")).toString(),
              QStringLiteral("/dev/ttyACM1"));

    const QJsonDocument empty = QJsonDocument::fromJson(DiscoverCommand::jsonDocument({}, {}));
    EXPECT_TRUE(empty.object().value(QStringLiteral("systems")).toArray().isEmpty());
}

// The document's shape, key by key, on an IVL file, a lifetime file and a missing one.
TEST(AnalyseCommand, JsonHoldsEveryFigureOrNullAndTheErrorsInOrder) {
    QTemporaryDir dir;
    // The columns hold neither device nor pixel, so the expected "Dev A" and 3 can only come from
    // this file name. The "(2)" at the end must not be taken for the pixel or become part of the
    // device.
    const QString ivl = dir.filePath(QStringLiteral("Dev A Pixel 3 (2).csv"));
    // The header has to be written first, because appendToCsv then adds the data rows beneath it.
    FileFunctions::saveToCsv(DataFiles::ivlDataHeader(), ivl);
    // 1 cd/m² reached between 2 and 3 V: 2 + (1 − 0.5)/(1.5 − 0.5) = 2.5 V; then back to 2 V.
    FileFunctions::appendToCsv(DataFiles::ivlDataColumns({{"voltage", {2.0, 3.0, 4.0, 2.0}},
                                                          {"Current", {1e-3, 2e-3, 8e-3, 0.5e-3}},
                                                          {"Illuminance", {0.0, 0.0, 0.0, 0.0}},
                                                          {"Luminance", {0.5, 1.5, 300.0, 0.4}},
                                                          {"White Count", {0.0, 0.0, 0.0, 0.0}},
                                                          {"Current Efficiency", {5.0, 7.5, 37.5, 8.0}},
                                                          {"Power Efficiency", {1.0, 2.0, 3.0, 4.0}}}),
                               ivl);
    const QString life = dir.filePath(QStringLiteral("Dev A Pixel 3 Lifetime.csv"));
    FileFunctions::saveToCsv(DataFiles::lifetimeDataHeader(), life);
    // Times are written in seconds and reported in hours: 7200 s in the last row becomes a
    // duration_h of 2. The first row, at time 0 with 200 cd/m², supplies both t0 and L0.
    for (const auto& [t, l] : {std::pair{0.0, 200.0}, std::pair{3600.0, 170.0}, std::pair{7200.0, 150.0}})
        FileFunctions::appendToCsv(DataFiles::lifetimeDataRow({{"time", t},
                                                               {"voltage", 3.0},
                                                               {"Current", 1e-3},
                                                               {"Illuminance", l},
                                                               {"Luminance", l},
                                                               {"White Count", 0.0},
                                                               {"Current Efficiency", 0.0},
                                                               {"Power Efficiency", 0.0}}),
                                   life);
    // Nothing creates this file, so its analysis has to fail.
    const QString missing = dir.filePath(QStringLiteral("missing.csv"));
    // The missing file stands in the middle to show that a failure keeps its place in the output
    // and does not stop the files after it.
    const QList<FileAnalysis> files{FileAnalysis::of(ivl), FileAnalysis::of(missing),
                                    FileAnalysis::of(life, [] {
                                        AnalysisOptions options;
                                        // With a reference of 100 cd/m² and an acceleration of 2,
                                        // lifetimes measured from an L0 of 200 are multiplied by
                                        // (200/100)^2 = 4. The figures under lt_at_reference below
                                        // rest on this factor.
                                        options.lifetime.reference = LifetimeFigures::Reference{100.0, 2.0};
                                        return options;
                                    }())};

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AnalyseCommand::jsonDocument(files, true), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray array = document.object().value("files").toArray();
    ASSERT_EQ(array.size(), 3);

    const QJsonObject i = array.at(0).toObject();
    EXPECT_EQ(i.value("file").toString(), ivl);
    EXPECT_EQ(i.value("kind").toString(), "ivl");
    EXPECT_EQ(i.value("device").toString(), "Dev A");
    EXPECT_EQ(i.value("pixel").toInt(), 3);
    // No options were passed for this file, so 1 cd/m² is the default turn-on luminance, written
    // out next to the voltage it led to.
    EXPECT_EQ(i.value("turn_on_luminance").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(i.value("turn_on_v").toDouble(), 2.5);
    // Comparing the whole object also fails on a key too many, so any field added to the document
    // has to be added here.
    EXPECT_EQ(i.value("max_luminance").toObject(), (QJsonObject{{"value", 300.0}, {"at_v", 4.0}}));
    EXPECT_EQ(i.value("max_ce").toObject(),
              (QJsonObject{{"value", 37.5}, {"at_v", 4.0}, {"at_luminance", 300.0}}));
    // The larger PE of the return row at 2 V does not count.
    EXPECT_EQ(i.value("max_pe").toObject(),
              (QJsonObject{{"value", 3.0}, {"at_v", 4.0}, {"at_luminance", 300.0}}));
    // 100 cd/m² between 1.5 and 300: 7.5 + 98.5·30/298.5; 1000 and 5000 never reached.
    const QJsonObject ce = i.value("ce_at").toObject();
    // QJsonObject returns its keys sorted as text, so this list checks which keys exist and not
    // the order they were written in.
    EXPECT_EQ(ce.keys(), (QStringList{"100", "1000", "5000"}));
    EXPECT_DOUBLE_EQ(ce.value("100").toDouble(), 7.5 + 98.5 * 30.0 / 298.5);
    // isNull is false for a key that is absent, so this demands that the key is there with a null
    // value. A luminance that was not reached is shown as such and not dropped.
    EXPECT_TRUE(ce.value("1000").isNull());
    EXPECT_TRUE(i.value("pe_at").toObject().value("5000").isNull());
    // 2 V is the one voltage measured both on the way up and on the way back. The two figures are
    // its currents, 1e-3 and 0.5e-3, in thousandths.
    EXPECT_DOUBLE_EQ(i.value("hysteresis").toDouble(), 0.5); // |1 − 0.5|/1 at 2 V
    EXPECT_FALSE(i.contains("lt"));

    // A file that fails has these two keys and nothing else, so a reader can tell it by the
    // presence of "error" before looking for "kind".
    EXPECT_EQ(array.at(1).toObject().keys(), (QStringList{"error", "file"}));
    EXPECT_TRUE(array.at(1).toObject().value("error").toString().contains("cannot be opened"));

    const QJsonObject l = array.at(2).toObject();
    EXPECT_EQ(l.value("kind").toString(), "lifetime");
    EXPECT_EQ(l.value("pixel").toInt(), 3);
    EXPECT_EQ(l.value("l0").toDouble(), 200.0);
    EXPECT_EQ(l.value("t0_h").toDouble(), 0.0);
    EXPECT_EQ(l.value("duration_h").toDouble(), 2.0);
    EXPECT_EQ(l.value("rows").toInt(), 3);
    // Without an option L0 is taken from a single row.
    EXPECT_EQ(l.value("l0_rows").toInt(), 1);
    // 95 %: 190 between 200 and 170, at 1/3 h; 80 %: 160 between 170 and 150 at 1.5 h.
    const QJsonObject lt = l.value("lt").toObject();
    EXPECT_EQ(lt.keys(), (QStringList{"50", "70", "80", "90", "95"}));
    EXPECT_DOUBLE_EQ(lt.value("95").toObject().value("hours").toDouble(), 1.0 / 3.0);
    // Read in a step of 20 cd/m², 10 % of L0.
    EXPECT_EQ(lt.value("80").toObject(), (QJsonObject{{"hours", 1.5},
                                                      {"extrapolated", false},
                                                      {"beyond_data", QJsonValue()},
                                                      {"coarse", true},
                                                      {"low", QJsonValue()},
                                                      {"high", QJsonValue()},
                                                      {"withheld", QJsonValue()}}));
    // Two rows after t0: no fit to project from.
    EXPECT_TRUE(lt.value("70").toObject().value("hours").isNull());
    // 70 % of L0 is 140, and the last reading is still 150, so this figure lies past the data and
    // would need a fit. The entry stays in place with null hours and says why in "withheld".
    EXPECT_EQ(lt.value("70").toObject().value("withheld").toString(), "no fit");
    EXPECT_TRUE(l.value("fit").isNull());
    const QJsonObject atReference = l.value("lt_at_reference").toObject();
    EXPECT_DOUBLE_EQ(atReference.value("95").toObject().value("hours").toDouble(),
                     1.0 / 3.0 * 4.0); // (200/100)^2
    // At 4/3 h the time is still inside the 2 h measured, but it counts as extrapolated because it
    // was carried over to another luminance.
    EXPECT_TRUE(atReference.value("95").toObject().value("extrapolated").toBool());
    // beyond_data is the time divided by the measured duration: 4/3 h over 2 h, about 0.67. A
    // value below 1 is therefore possible.
    EXPECT_DOUBLE_EQ(atReference.value("95").toObject().value("beyond_data").toDouble(), 4.0 / 3.0 / 2.0);
    // Here a withheld figure is null as a whole, whereas under "lt" it is an object that carries
    // the reason.
    EXPECT_TRUE(atReference.value("70").isNull()); // withheld

    // Without a reference there is no lt_at_reference.
    const QJsonDocument plain =
        QJsonDocument::fromJson(AnalyseCommand::jsonDocument({FileAnalysis::of(life)}, false));
    EXPECT_FALSE(plain.object().value("files").toArray().at(0).toObject().contains("lt_at_reference"));
}

// This profile is accepted as it stands, and the tests below change one thing in their own copy.
// Its texts are awkward on purpose: a pixel list out of order with uneven spaces, more decimals
// than the panels keep, a percent sign, and an address that differs from the one passed in.
IniStore::Profile ivlProfile() {
    IniStore::Profile p;
    p["SYSTEM"] = {{"address", "COM9"}, {"led_i_range", "2"}, {"lux_range", "0"}, {"osr", "3"}};
    p["IVL"] = {{"meas_light", "0"}, {"start_v", "-1.234"},  {"end_v", "2.0"},
                {"inc_v", "0.0125"}, {"settle_time", "0.0"}, {"hysteresis", "1"}};
    p["DEVICE"] = {{"pixel_list", "[4, 1,3]"}, {"pixel_area", "0.5"}, {"inverted", "1"}};
    p["SAVE"] = {{"auto_save", "0"}, {"directory", "/profile/dir"}, {"device", "50% A"}};
    return p;
}

TEST(ProfileSettings, ConvertsTextsAsThePanelsDo) {
    // The last argument holds the address, then an optional directory and an optional device. With
    // nullopt the device from the profile stands, which is why "50% A" is expected below.
    const SettingsDict s =
        ProfileSettings::fromProfile(ivlProfile(), ProfileSettings::Tab::Characterisation,
                                     {QStringLiteral("127.0.0.5"), std::nullopt, std::nullopt});
    EXPECT_EQ(s.sectionNames(), (std::vector<QString>{"SYSTEM", "IVL", "DEVICE", "SAVE"}));
    EXPECT_EQ(s.text("SYSTEM", "address"), QStringLiteral("127.0.0.5")); // never from the profile
    EXPECT_EQ(s.integer("SYSTEM", "osr"), 3);
    EXPECT_EQ(s.real("IVL", "start_v"), -1.23); // two decimals, as the box shows
    // 0.0125 has to round up to 0.013; merely cutting off the fourth decimal would give 0.012.
    EXPECT_EQ(s.real("IVL", "inc_v"), 0.013);   // three decimals
    // "[4, 1,3]" comes back in ascending order, whatever order and spacing the profile used.
    EXPECT_EQ(s.intList("DEVICE", "pixel_list"), (QList<int>{1, 3, 4}));
    EXPECT_EQ(s.text("SAVE", "device"), QStringLiteral("50% A"));
    // Twelve-pixel risers: pixels 9 to 12 are runnable.
    IniStore::Profile twelve = ivlProfile();
    twelve["DEVICE"].insert("pixel_list", "[12, 9]");
    EXPECT_EQ(ProfileSettings::fromProfile(twelve, ProfileSettings::Tab::Characterisation, {"a", {}, {}})
                  .intList("DEVICE", "pixel_list"),
              (QList<int>{9, 12}));

    // The sections are present but empty, because a missing section is refused while a missing key
    // takes its default.
    IniStore::Profile sparse;
    for (const char* section : {"SYSTEM", "IVL", "DEVICE", "SAVE"})
        sparse[section] = {};
    const SettingsDict d =
        ProfileSettings::fromProfile(sparse, ProfileSettings::Tab::Characterisation,
                                     {QStringLiteral("x"), QStringLiteral("/o"), QString()});
    EXPECT_EQ(d.real("IVL", "end_v"), 2.0); // absent: 2, where a fresh panel shows 1
    EXPECT_EQ(d.real("IVL", "inc_v"), 0.02);
    EXPECT_EQ(d.intList("DEVICE", "pixel_list"), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(d.text("SAVE", "directory"), QStringLiteral("/o"));
    EXPECT_EQ(d.text("SAVE", "device"), QString());
}

TEST(ProfileSettings, RefusesWhatThePanelsWouldSilentlyChange) {
    struct Case {
        const char* section;
        const char* key;
        const char* text;
    };
    // The values sit close to what is allowed: osr goes up to 8, so 9 is tried, and pixels run
    // from 1 to 12, so 0 and 13 are. "nan" would pass as a floating-point number and has to be
    // refused by itself, and "1, 2" fails because it lacks the brackets.
    const QVector<Case> cases{
        {"SYSTEM", "osr", "9"},          {"SYSTEM", "led_i_range", "1.0"}, {"IVL", "start_v", "-11"},
        {"IVL", "inc_v", "abc"},         {"IVL", "settle_time", "nan"},    {"DEVICE", "pixel_list", "1, 2"},
        {"DEVICE", "pixel_list", "[0]"}, {"DEVICE", "pixel_list", "[13]"}, {"DEVICE", "pixel_area", "0"},
        {"SYSTEM", "lux_range", "3"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good profile, so the one text changed is the
        // only possible cause of the exception.
        IniStore::Profile p = ivlProfile();
        p[c.section].insert(c.key, c.text);
        EXPECT_THROW(ProfileSettings::fromProfile(p, ProfileSettings::Tab::Characterisation, {"a", {}, {}}),
                     SettingsError)
            << c.section << "/" << c.key << " = " << c.text;
    }
    // Every problem at once, each with its line when the reading knows it.
    const IniStore::Reading many = IniStore::readIni("[SYSTEM]\r\nosr = 9\r\nbroken\r\n[IVL]\r\nend_v = x\r\n"
                                                     "endv = 2\r\n[DEVICE]\r\n[SAVE]\r\n");
    try {
        ProfileSettings::fromProfile(many, ProfileSettings::Tab::Characterisation, {"a", {}, {}});
        // Reached only if nothing was thrown. ADD_FAILURE records the failure without leaving the
        // test, so the checks below still run.
        ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Line 3 \"broken\": not a \"key = value\" line. [SYSTEM] osr = 9 (line 2): outside 0 to 8. "
                  "[IVL] end_v = x (line 5): not a number. [IVL] endv = 2 (line 6): no such setting.");
    }
    IniStore::Profile missing = ivlProfile();
    missing.remove("IVL");
    EXPECT_THROW(ProfileSettings::fromProfile(missing, ProfileSettings::Tab::Characterisation, {"a", {}, {}}),
                 SettingsError);

    // A lifetime profile needs [LIFETIME] where the other tab needs [IVL]; no [IVL] section is
    // given here, and that is not an error.
    IniStore::Profile life;
    life["SYSTEM"] = {};
    life["LIFETIME"] = {{"duration", "0.01"}, {"interval", "0.5"}, {"hold_v", "3"}};
    life["DEVICE"] = {{"pixel_list", "[1, 2]"}};
    life["SAVE"] = {};
    EXPECT_THROW(ProfileSettings::fromProfile(life, ProfileSettings::Tab::Lifetime, {"a", {}, {}}),
                 SettingsError);
    // The pixel list is all that changes between the refusal above and the success below, so two
    // pixels were the cause: a lifetime run takes one.
    life["DEVICE"].insert("pixel_list", "[2]");
    const SettingsDict s = ProfileSettings::fromProfile(life, ProfileSettings::Tab::Lifetime, {"a", {}, {}});
    EXPECT_EQ(s.real("LIFETIME", "interval"), 0.5);
    EXPECT_EQ(s.text("LIFETIME", "left_axis_label"), QStringLiteral("Current"));
    // A profile without [RULES] reads as the defaults; one with it is taken, and checked.
    EXPECT_EQ(s.integer("RULES", "switch_out"), 1);
    EXPECT_EQ(s.integer("RULES", "stop_at"), 0);
    life["RULES"] = {{"switch_out", "0"}, {"stop_at", "70"}};
    const SettingsDict ruled =
        ProfileSettings::fromProfile(life, ProfileSettings::Tab::Lifetime, {"a", {}, {}});
    EXPECT_EQ(ruled.integer("RULES", "switch_out"), 0);
    EXPECT_EQ(ruled.integer("RULES", "stop_at"), 70);
    // 60 is refused although 0 and 70 are both accepted, so stop_at is not a plain range. Only the
    // first pair names its type; it decays to const char* pointers, which lets the braced pairs
    // after it hold texts of other lengths.
    for (const auto& [key, text] : {std::pair{"stop_at", "60"}, {"stop_at", "x"}, {"switch_out", "2"}}) {
        IniStore::Profile bad = life;
        bad["RULES"].insert(key, text);
        EXPECT_THROW(ProfileSettings::fromProfile(bad, ProfileSettings::Tab::Lifetime, {"a", {}, {}}),
                     SettingsError)
            << key << " = " << text;
    }
}

// The form changes with the size: seconds alone below a minute, then minutes, hours and days. 7385
// s is 2 h, 3 min and 5 s, written 2:03:05, but the hour gets a leading zero once days stand
// before it. Negative input counts as 0.
TEST(Progress, FiguresAndLines) {
    EXPECT_EQ(Progress::formatDuration(0), QStringLiteral("0 s"));
    EXPECT_EQ(Progress::formatDuration(59.4), QStringLiteral("59 s"));
    EXPECT_EQ(Progress::formatDuration(185), QStringLiteral("3:05"));
    EXPECT_EQ(Progress::formatDuration(7385), QStringLiteral("2:03:05"));
    EXPECT_EQ(Progress::formatDuration(3 * 86400 + 7385), QStringLiteral("3 d 02:03:05"));
    EXPECT_EQ(Progress::formatDuration(-5), QStringLiteral("0 s"));
    // The shared progress text first, the elapsed time after it; only the time when there is no text.
    EXPECT_EQ(Progress::line(QString::fromUtf8("Pixel 2 of 4 · point 17 of 51 · about 1 min 20 s left"), 72),
              QString::fromUtf8("Pixel 2 of 4 · point 17 of 51 · about 1 min 20 s left · elapsed 1:12"));
    // With no text the separating dot is left out as well, so the line does not start with one.
    EXPECT_EQ(Progress::line(QString(), 3), QStringLiteral("elapsed 3 s"));
}

} // namespace
