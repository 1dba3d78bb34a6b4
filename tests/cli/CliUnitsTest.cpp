// The headless runner's own logic: command line, profile-to-settings conversion, progress figures.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliOptions.h"
#include "DiscoverCommand.h"
#include "ProfileSettings.h"
#include "Progress.h"
#include "QuarvelVersion.h"
#include "common/Errors.h"

namespace {

TEST(CliOptions, ParsesCommandsAndRefusesWhatItCannotUse) {
    struct Case {
        QStringList args;
        CliOptions::Command command;
        bool error;
    };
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
        const CliOptions o = CliOptions::parse(QStringList{"quarvel-cli"} + c.args);
        EXPECT_EQ(o.command, c.command) << c.args.join(' ').toStdString();
        EXPECT_EQ(!o.error.isEmpty(), c.error)
            << c.args.join(' ').toStdString() << ": " << o.error.toStdString();
    }
    const CliOptions o = CliOptions::parse(
        {"quarvel-cli", "lifetime", "--profile=p.ini", "--address", "COM3", "--device", ""});
    EXPECT_EQ(o.profile, QStringLiteral("p.ini"));
    EXPECT_EQ(o.address, QStringLiteral("COM3"));
    ASSERT_TRUE(o.device.has_value());
    EXPECT_TRUE(o.device->isEmpty());
    EXPECT_FALSE(o.directory.has_value());
    EXPECT_FALSE(o.json);
    EXPECT_TRUE(CliOptions::parse({"quarvel-cli", "discover", "--json"}).json);
}

// Scripts read these messages; they are the runner's own, not the option parser's.
TEST(CliOptions, RefusalsSayWhatIsWrongInTheRunnersWords) {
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
         "Option --json applies only to discover."},
    };
    for (const auto& [args, message] : cases)
        EXPECT_EQ(CliOptions::parse(QStringList{"quarvel-cli"} + args).error, message)
            << args.join(' ').toStdString();
    EXPECT_EQ(CliOptions::versionLine(), QStringLiteral("quarvel-cli " QUARVEL_VERSION_TEXT));
}

TEST(DiscoverCommand, JsonNamesTransportAndAnsweringAddress) {
    SearchResult found;
    found.insert(4711, QStringLiteral("/dev/ttyACM0"));
    found.insert(77, QStringLiteral("127.0.0.5"));
    found.insert(12, QStringLiteral("COM5"));
    SearchNotes notes;
    notes.permission_denied.append({QStringLiteral("/dev/ttyACM1"), QStringLiteral("Permission denied")});

    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(DiscoverCommand::jsonDocument(found, notes), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray systems = document.object().value(QStringLiteral("systems")).toArray();
    ASSERT_EQ(systems.size(), 3);
    const QJsonObject usb = systems.at(0).toObject();
    EXPECT_EQ(usb.value(QStringLiteral("board_number")).toInt(), 4711);
    EXPECT_EQ(usb.value(QStringLiteral("address")).toString(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(usb.value(QStringLiteral("transport")).toString(), QStringLiteral("serial"));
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
    const SettingsDict s =
        ProfileSettings::fromProfile(ivlProfile(), ProfileSettings::Tab::Characterisation,
                                     {QStringLiteral("127.0.0.5"), std::nullopt, std::nullopt});
    EXPECT_EQ(s.sectionNames(), (std::vector<QString>{"SYSTEM", "IVL", "DEVICE", "SAVE"}));
    EXPECT_EQ(s.text("SYSTEM", "address"), QStringLiteral("127.0.0.5")); // never from the profile
    EXPECT_EQ(s.integer("SYSTEM", "osr"), 3);
    EXPECT_EQ(s.real("IVL", "start_v"), -1.23); // two decimals, as the box shows
    EXPECT_EQ(s.real("IVL", "inc_v"), 0.013);   // three decimals
    EXPECT_EQ(s.intList("DEVICE", "pixel_list"), (QList<int>{1, 3, 4}));
    EXPECT_EQ(s.text("SAVE", "device"), QStringLiteral("50% A"));
    // Twelve-pixel risers: pixels 9 to 12 are runnable.
    IniStore::Profile twelve = ivlProfile();
    twelve["DEVICE"].insert("pixel_list", "[12, 9]");
    EXPECT_EQ(ProfileSettings::fromProfile(twelve, ProfileSettings::Tab::Characterisation, {"a", {}, {}})
                  .intList("DEVICE", "pixel_list"),
              (QList<int>{9, 12}));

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
    const QVector<Case> cases{
        {"SYSTEM", "osr", "9"},          {"SYSTEM", "led_i_range", "1.0"}, {"IVL", "start_v", "-11"},
        {"IVL", "inc_v", "abc"},         {"IVL", "settle_time", "nan"},    {"DEVICE", "pixel_list", "1, 2"},
        {"DEVICE", "pixel_list", "[0]"}, {"DEVICE", "pixel_list", "[13]"}, {"DEVICE", "pixel_area", "0"},
        {"SYSTEM", "lux_range", "3"},
    };
    for (const Case& c : cases) {
        IniStore::Profile p = ivlProfile();
        p[c.section].insert(c.key, c.text);
        EXPECT_THROW(ProfileSettings::fromProfile(p, ProfileSettings::Tab::Characterisation, {"a", {}, {}}),
                     SettingsError)
            << c.section << "/" << c.key << " = " << c.text;
    }
    IniStore::Profile missing = ivlProfile();
    missing.remove("IVL");
    EXPECT_THROW(ProfileSettings::fromProfile(missing, ProfileSettings::Tab::Characterisation, {"a", {}, {}}),
                 SettingsError);

    IniStore::Profile life;
    life["SYSTEM"] = {};
    life["LIFETIME"] = {{"duration", "0.01"}, {"interval", "0.5"}, {"hold_v", "3"}};
    life["DEVICE"] = {{"pixel_list", "[1, 2]"}};
    life["SAVE"] = {};
    EXPECT_THROW(ProfileSettings::fromProfile(life, ProfileSettings::Tab::Lifetime, {"a", {}, {}}),
                 SettingsError);
    life["DEVICE"].insert("pixel_list", "[2]");
    const SettingsDict s = ProfileSettings::fromProfile(life, ProfileSettings::Tab::Lifetime, {"a", {}, {}});
    EXPECT_EQ(s.real("LIFETIME", "interval"), 0.5);
    EXPECT_EQ(s.text("LIFETIME", "left_axis_label"), QStringLiteral("Current"));
}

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
    EXPECT_EQ(Progress::line(QString(), 3), QStringLiteral("elapsed 3 s"));
}

} // namespace
