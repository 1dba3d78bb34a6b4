// The settings-profile store: the exact INI text, reading it back, values that general INI readers
// would cut or glue (inline comments, long lines, continuation lines), the folder rules, and Python's
// configparser as an independent reader and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "FilesTestSupport.h"
#include "util/FileFunctions.h"

using namespace FilesTest;

namespace {

// The slash makes this two folder levels below the store's own folder, so writing a first profile
// also has to create the parents.
const QString kTab = QStringLiteral("Quarvel/I-V Characterisation");

// The order of the set() calls matters: sections and keys are expected in the file in exactly this
// order. The value types differ on purpose, since their text form is checked: the integer 0
// becomes "0", the double 0.0 becomes "0.0", and the list becomes "[1, 2, 3, 4]".
SettingsDict ivlSettings() {
    SettingsDict s;
    s.set("SYSTEM", "address", QString());
    s.set("SYSTEM", "led_i_range", 0);
    s.set("SYSTEM", "lux_range", 1);
    s.set("SYSTEM", "osr", 5);
    s.set("IVL", "meas_light", 1);
    s.set("IVL", "start_v", 0.0);
    s.set("IVL", "end_v", 2.0);
    s.set("IVL", "inc_v", 0.02);
    s.set("IVL", "settle_time", 0.0);
    s.set("IVL", "hysteresis", 0);
    s.set("DEVICE", "pixel_list", QList<int>{1, 2, 3, 4});
    s.set("DEVICE", "pixel_area", 1.0);
    s.set("DEVICE", "inverted", 0);
    s.set("SAVE", "auto_save", 1);
    s.set("SAVE", "directory", QStringLiteral("/home/lab/data"));
    s.set("SAVE", "device", QStringLiteral("Device 1"));
    return s;
}

// Points LOCALAPPDATA at a fresh folder for one test and restores it afterwards.
class ProfileStore : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so root_ is an empty folder every time
    // and no profile is carried over from one test to the next.
    void SetUp() override {
        previous_ = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", root_.path().toLocal8Bit());
    }
    // Runs after a failed ASSERT or a skip as well, so the variable does not keep pointing at a
    // folder that is about to be deleted.
    void TearDown() override { qputenv("LOCALAPPDATA", previous_); }
    // Spells the expected location out instead of asking profileFolder(), so a store that wrote to
    // the wrong place would not be confirmed by its own answer.
    QString folder() const { return root_.path() + QStringLiteral("/Zelvan/") + kTab; }

    QTemporaryDir root_;
    QByteArray previous_;
};

TEST_F(ProfileStore, WritesTheExactIniText) {
    ASSERT_TRUE(FileFunctions::writeConfigFile(kTab, QStringLiteral("Last Used"), ivlSettings()));
    // Every line ends in "\r\n", a blank line follows each section including the last, and an
    // empty value still has the blank after "=". Comparing bytes catches changes that a round trip
    // through the store's own reader would hide.
    const QByteArray expected = "[SYSTEM]\r\n"
                                "address = \r\n"
                                "led_i_range = 0\r\n"
                                "lux_range = 1\r\n"
                                "osr = 5\r\n"
                                "\r\n"
                                "[IVL]\r\n"
                                "meas_light = 1\r\n"
                                "start_v = 0.0\r\n"
                                "end_v = 2.0\r\n"
                                "inc_v = 0.02\r\n"
                                "settle_time = 0.0\r\n"
                                "hysteresis = 0\r\n"
                                "\r\n"
                                "[DEVICE]\r\n"
                                "pixel_list = [1, 2, 3, 4]\r\n"
                                "pixel_area = 1.0\r\n"
                                "inverted = 0\r\n"
                                "\r\n"
                                "[SAVE]\r\n"
                                "auto_save = 1\r\n"
                                "directory = /home/lab/data\r\n"
                                "device = Device 1\r\n"
                                "\r\n";
    EXPECT_EQ(readAll(folder() + QStringLiteral("/Last Used.ini")), expected);

    // Everything comes back as text: the list and the number are strings here, and turning them
    // into typed values is left to the caller.
    const IniStore::Profile read = FileFunctions::readConfigFile(kTab, QStringLiteral("Last Used"));
    EXPECT_EQ(read.keys(), (std::vector<QString>{"SYSTEM", "IVL", "DEVICE", "SAVE"}));
    // In Qt a null and an empty QString compare equal, so this accepts either; the use of at()
    // shows that the key itself is there.
    EXPECT_EQ(read.at("SYSTEM").at("address"), QString());
    EXPECT_EQ(read.at("DEVICE").at("pixel_list"), QStringLiteral("[1, 2, 3, 4]"));
    EXPECT_EQ(read.at("IVL").at("inc_v"), QStringLiteral("0.02"));
}

TEST_F(ProfileStore, KeysAreWrittenInLowerCaseAndSectionsKeepTheirCase) {
    SettingsDict s;
    s.set("Mixed", "SomeKey", 3);
    ASSERT_TRUE(FileFunctions::writeConfigFile(kTab, QStringLiteral("case"), s));
    EXPECT_EQ(readAll(folder() + QStringLiteral("/case.ini")), "[Mixed]\r\nsomekey = 3\r\n\r\n");
}

// Values a user can type into the save fields, each followed by a canary key that must survive.
struct ValueCase {
    // Becomes the last part of the GoogleTest test name, so it may hold only letters, digits and
    // underscores and must be unique within the list.
    const char* name;
    QString value;
    // Differs from value only where blanks are trimmed, in the "Indented" case.
    QString readBack;
};

// Uses WithParamInterface and not TestWithParam, because ProfileStore already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class ProfileValues : public ProfileStore, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ProfileValues, SurviveWritingAndReading) {
    SettingsDict s;
    s.set("SAVE", "device", GetParam().value);
    // Written straight after the tested value in the same section, with another section behind it.
    // A value that spilled into the next line, was cut, or was taken for a section line would
    // damage one of the two.
    s.set("SAVE", "canary", QStringLiteral("alive"));
    s.set("NEXT", "after", 7);
    ASSERT_TRUE(FileFunctions::writeConfigFile(kTab, QStringLiteral("p"), s));
    const IniStore::Profile read = FileFunctions::readConfigFile(kTab, QStringLiteral("p"));
    ASSERT_TRUE(read.contains("SAVE"));
    EXPECT_EQ(read.at("SAVE").value("device"), GetParam().readBack);
    EXPECT_EQ(read.at("SAVE").value("canary"), QStringLiteral("alive"));
    // Exactly two sections, in order: the value "[SAVE]" must not open a section of its own.
    EXPECT_EQ(read.keys(), (std::vector<QString>{"SAVE", "NEXT"}));
    EXPECT_EQ(read.at("NEXT").value("after"), QStringLiteral("7"));
}

// Each case aims at one way of misreading a line. "%1" would be replaced by a chained
// QString::arg() and "%(x)s" by an interpolating reader; " ;" and " #" start a comment in some
// readers; the 604-character value outgrows a fixed line buffer; and "run=1:2" holds separators
// that come after the real one.
INSTANTIATE_TEST_SUITE_P(
    Traps, ProfileValues,
    ::testing::Values(
        ValueCase{"PercentSign", "50% dev %1 %(x)s", "50% dev %1 %(x)s"},
        ValueCase{"InlineCommentMarker", "Device ;1 # not a comment", "Device ;1 # not a comment"},
        ValueCase{"LongerThanTheLineBuffer", QString(600, 'd') + " end", QString(600, 'd') + " end"},
        ValueCase{"ColonsAndEquals", "C:\\data\\run=1:2", "C:\\data\\run=1:2"},
        ValueCase{"LooksLikeASection", "[SAVE]", "[SAVE]"}, ValueCase{"StartsWithAHash", "#1", "#1"},
        ValueCase{"NonAscii", QString::fromUtf8("Gerät µ 1"), QString::fromUtf8("Gerät µ 1")},
        // Surrounding blanks are not part of a stored value: every INI reader trims them.
        ValueCase{"Indented", "    indented label", "indented label"}, ValueCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileStore, HandWrittenTextIsReadLineByLine) {
    // Mixes both line ends, both separators, a leading byte-order mark, indented keys, a
    // 300-character value and a repeated section. The 300 bytes are followed by after_long, which
    // would be lost or altered if the long line were split.
    const QByteArray text = "\xEF\xBB\xBF; a comment\n"
                            "stray = before any section\n"
                            "[SYSTEM]\n"
                            "Address: COM3\n"
                            "   osr   =   5   \n"
                            "# another comment\n"
                            "  indented = not a continuation\n"
                            "garbage line without separator\n"
                            "long = " +
                            QByteArray(300, 'x') +
                            "\n"
                            "after_long = 1\n"
                            "[DEVICE]\r\n"
                            "pixel_list = [1, 2]\r\n"
                            "[SYSTEM]\n"
                            "osr = 6\n";
    const IniStore::Profile p = IniStore::parseIni(text);
    // "stray" stands before any section and creates none, and the second [SYSTEM] adds no second
    // entry: the section keeps its first place.
    ASSERT_EQ(p.keys(), (std::vector<QString>{"SYSTEM", "DEVICE"}));
    const IniStore::Section& system = p.at("SYSTEM");
    // Keys keep the order in which they first appear, so osr stays second although its value comes
    // from the end of the text. "Address" is lowered, the indented line is a key of its own, and
    // the line without a separator leaves nothing behind.
    EXPECT_EQ(system.keys(), (std::vector<QString>{"address", "osr", "indented", "long", "after_long"}));
    EXPECT_EQ(system.at("address"), QStringLiteral("COM3"));
    EXPECT_EQ(system.at("osr"), QStringLiteral("6")); // the repeated section is merged, last value wins
    EXPECT_EQ(system.at("indented"), QStringLiteral("not a continuation"));
    EXPECT_EQ(system.at("long"), QString(300, 'x'));
    EXPECT_EQ(system.at("after_long"), QStringLiteral("1"));
    EXPECT_EQ(p.at("DEVICE").at("pixel_list"), QStringLiteral("[1, 2]"));
}

// What the reading skips is named, line by line, for the user; the keys it keeps carry their line.
TEST_F(ProfileStore, SkippedLinesAreNamedWithTheirNumbers) {
    const QByteArray text = "stray = before any section\r\n"     // 1
                            "[SYSTEM]\r\n"                       // 2
                            "osr = 5\r\n"                        // 3
                            "garbage line without separator\r\n" // 4
                            "= no key\r\n"                       // 5
                            "# comment\r\n"                      // 6
                            "[DEVICE\r\n"                        // 7
                            "pixel_list = [1]\r\n"               // 8
                            "[SAVE]\r\n"                         // 9
                            "device = " +
                            QByteArray(80, 'd') + "\r\n"; // 10
    const IniStore::Reading read = IniStore::readIni(text);
    EXPECT_EQ(read.problems,
              (QStringList{"Line 1 \"stray = before any section\": before any section line.",
                           "Line 4 \"garbage line without separator\": not a \"key = value\" line.",
                           "Line 5 \"= no key\": not a \"key = value\" line.",
                           "Line 7 \"[DEVICE\": a section line needs its closing \"]\".",
                           "Line 8 \"pixel_list = [1]\": below an unreadable section line, in no section."}));
    // Lines are counted from 1 and skipped lines count too, so the number matches what a text
    // editor shows.
    EXPECT_EQ(read.lines.at("SYSTEM").at("osr"), 3);
    EXPECT_EQ(read.lines.at("SAVE").at("device"), 10);
    // The reading that reports problems and the plain one must produce the same profile from the
    // same text.
    EXPECT_EQ(read.profile, IniStore::parseIni(text));
    // The store's own output must read without a complaint, including "address = " with nothing
    // after the separator.
    EXPECT_TRUE(IniStore::readIni(IniStore::iniText(ivlSettings())).problems.isEmpty());
}

// NUL bytes and byte-order marks in a damaged file are text like any other: a key must not lose
// everything after a NUL, and a key made of such bytes must not become the empty key.
TEST_F(ProfileStore, NulBytesAndMarksDoNotCutKeysOrValues) {
    // The length is given because a plain literal would end at the first NUL, leaving only "[S".
    // The three lines take 6, 10 and 10 bytes, 26 in all; change the number together with the
    // text.
    const QByteArray text("[S\0X]\n\0\0k = a\0b\nafter = 1\n", 26);
    const IniStore::Profile p = IniStore::parseIni(text);
    const QString section = QString::fromLatin1("S\0X", 3);
    ASSERT_EQ(p.keys(), std::vector<QString>{section});
    // Two keys: the NULs in front of "k" are kept as part of its name, and the line after the
    // damaged one is read as usual.
    EXPECT_EQ(p.at(section).keys(), (std::vector<QString>{QString::fromLatin1("\0\0k", 3), "after"}));
    EXPECT_EQ(p.at(section).at(QString::fromLatin1("\0\0k", 3)), QString::fromLatin1("a\0b", 3));

    // The mark at the start of the file is dropped; one at the start of a later line is a key.
    const IniStore::Profile marked = IniStore::parseIni("\xEF\xBB\xBF[S]\n\xEF\xBB\xBF = 2\n");
    ASSERT_EQ(marked.keys(), std::vector<QString>{"S"});
    ASSERT_EQ(marked.at("S").size(), 1u);
    // The key consists of nothing but the mark. Dropping it as if it were a blank would leave an
    // empty key.
    EXPECT_FALSE(marked.at("S").keys().front().isEmpty());
    EXPECT_EQ(marked.at("S").begin()->second, QStringLiteral("2"));

    // A byte the encoding cannot read, right before the separator, stays one character of the key.
    const IniStore::Profile damaged = IniStore::parseIni("[S]\nk\xE0 = v\n");
    ASSERT_EQ(damaged.at("S").size(), 1u);
    EXPECT_EQ(damaged.at("S").keys().front().size(), 2);
    EXPECT_EQ(damaged.at("S").begin()->second, QStringLiteral("v"));
}

TEST_F(ProfileStore, UnstorableValuesAndUnwritableFoldersAreReportedNotThrown) {
    SettingsDict s = ivlSettings();
    // A line break cannot be stored in a one-line value. The write has to be refused as a whole,
    // with no partial file left under the profile's name.
    s.set("SAVE", "device", QStringLiteral("two\nlines"));
    EXPECT_FALSE(FileFunctions::writeConfigFile(kTab, QStringLiteral("bad"), s));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/bad.ini")));

    // Locks the store's top folder, so the levels below it cannot be created. The lock is a local
    // object and ends before the fixture's root_ is deleted.
    LockedFolder locked(root_.path() + QStringLiteral("/Zelvan"));
    if (!locked.ok())
        GTEST_SKIP() << "cannot lock a folder here: " << locked.reason().toStdString();
    // The same settings are written without trouble in other tests, so the refusal can only come
    // from the folder.
    EXPECT_FALSE(FileFunctions::writeConfigFile(kTab, QStringLiteral("Last Used"), ivlSettings()));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/Last Used.ini")));
}

TEST_F(ProfileStore, ListsReadsAndRemovesProfiles) {
    // A missing folder means an empty list, not an error, whereas reading a named profile from it
    // throws.
    EXPECT_TRUE(FileFunctions::getConfigList(kTab).isEmpty()); // no folder yet
    EXPECT_THROW(FileFunctions::readConfigFile(kTab, QStringLiteral("Last Used")), FileNotFoundError);

    for (const char* name : {"beta", "Last Used", "alpha"})
        ASSERT_TRUE(FileFunctions::writeConfigFile(kTab, QString::fromUtf8(name), ivlSettings()));
    // Four near misses that must stay out of the list: the extension in capitals, ".ini" in the
    // middle of the name, another extension, and a file that is all extension and would give an
    // empty profile name.
    for (const char* other : {"upper.INI", "backup.ini.bak", "notes.txt", ".ini"})
        writeAll(folder() + '/' + QString::fromUtf8(other), "[X]\r\n");
    // Sorted without regard to case. By character code "Last Used" would come first, because
    // capitals precede small letters.
    EXPECT_EQ(FileFunctions::getConfigList(kTab), (QStringList{"alpha", "beta", "Last Used"}));

    FileFunctions::removeConfigFile(kTab, QStringLiteral("beta"));
    EXPECT_EQ(FileFunctions::getConfigList(kTab), (QStringList{"alpha", "Last Used"}));
    // Removing a profile that is already gone is an error, not a silent success.
    EXPECT_THROW(FileFunctions::removeConfigFile(kTab, QStringLiteral("beta")), FileNotFoundError);

    // Deleting a file changes its folder, so it is the folder that gets locked. This comes last
    // because the steps above still have to create and remove files in it.
    LockedFolder locked(folder());
    if (!locked.ok())
        GTEST_SKIP() << "cannot lock a folder here: " << locked.reason().toStdString();
    EXPECT_THROW(FileFunctions::removeConfigFile(kTab, QStringLiteral("alpha")), PermissionError);
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/alpha.ini")));
}

TEST_F(ProfileStore, FolderFollowsLocalAppDataWithAFallback) {
    EXPECT_EQ(FileFunctions::profileFolder(QStringLiteral("Quarvel/Lifetime")),
              root_.path() + QStringLiteral("/Zelvan/Quarvel/Lifetime"));
    // From here on the folder must be worked out anew: an answer remembered from the call above
    // would still point below root_. TearDown() sets the variable again.
    qunsetenv("LOCALAPPDATA");
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_FALSE(generic.isEmpty());
    EXPECT_EQ(FileFunctions::profileFolder(QStringLiteral("Quarvel/Lifetime")),
              generic + QStringLiteral("/Zelvan/Quarvel/Lifetime"));
}

// configparser reads what the store writes, and what configparser writes loads back.
TEST_F(ProfileStore, PythonConfigparserAgreesBothWays) {
    FILES_REQUIRE_PYTHON();
    SettingsDict s = ivlSettings();
    // Holds the characters that could mislead the other reader: a percent sign, " ;", "=", ":" and
    // brackets.
    s.set("SAVE", "device", QStringLiteral("OLED 5% ;batch=2: [A]"));
    // Makes a value of 256 characters. Setting a key again replaces the old value, so the section
    // sizes compared below still match.
    s.set("SAVE", "directory", QStringLiteral("/data/") + QString(250, 'p'));
    ASSERT_TRUE(FileFunctions::writeConfigFile(kTab, QStringLiteral("mine"), s));

    // RawConfigParser does no interpolation, so "5%" is plain text to it. Opening with newline=''
    // hands over the "\r\n" line ends as they are on disk.
    const QString read = QStringLiteral("import configparser, json, sys\n"
                                        "c = configparser.RawConfigParser()\n"
                                        "with open(sys.argv[1], newline='') as f:\n"
                                        "    c.read_file(f)\n"
                                        "print(json.dumps({s: dict(c[s]) for s in c.sections()}))\n");
    const QJsonObject parsed = runPythonJson(read, {folder() + QStringLiteral("/mine.ini")}).object();
    // If the script fails, the helper returns a null document whose object is empty, so the test
    // stops here.
    ASSERT_EQ(parsed.keys().size(), 4);
    // Looked up by name, since QJsonObject does not keep the order of its keys; order is covered
    // by the exact-text test. The size comparison catches additional keys that the lookups alone
    // would miss.
    for (const auto& [section, values] : s) {
        const QJsonObject pySection = parsed.value(section).toObject();
        EXPECT_EQ(pySection.size(), int(values.size())) << section.toStdString();
        for (const auto& [key, value] : values)
            EXPECT_EQ(pySection.value(key).toString(), SettingsDict::toText(value))
                << section.toStdString() << "/" << key.toStdString();
    }

    // The opposite direction: configparser chooses the layout and the line ends here, and the
    // store has to cope with them. The values include an empty one, a negative number, a list and
    // a text with " ;".
    const QString write =
        QStringLiteral("import configparser, sys\n"
                       "c = configparser.RawConfigParser()\n"
                       "c['SYSTEM'] = {'address': '', 'led_i_range': '2', 'lux_range': '0', 'osr': '8'}\n"
                       "c['LIFETIME'] = {'duration': '24.0', 'interval': '1.5', 'hold_v': '-3.25',\n"
                       "                 'left_axis_label': 'Current', 'right_axis_label': 'Luminance'}\n"
                       "c['DEVICE'] = {'pixel_list': '[1, 8]', 'pixel_area': '0.0001', 'inverted': '1'}\n"
                       "c['SAVE'] = {'auto_save': '0', 'directory': '/tmp/x', 'device': '100% ;test'}\n"
                       "with open(sys.argv[1], 'w') as f:\n"
                       "    c.write(f)\n");
    QString errors;
    // Success is exactly 0. A crash of the interpreter gives -1 and fails here as well, with its
    // error text in the message.
    ASSERT_EQ(runPython(write, {folder() + QStringLiteral("/theirs.ini")}, &errors), 0)
        << errors.toStdString();
    const IniStore::Profile theirs = FileFunctions::readConfigFile(kTab, QStringLiteral("theirs"));
    EXPECT_EQ(theirs.keys(), (std::vector<QString>{"SYSTEM", "LIFETIME", "DEVICE", "SAVE"}));
    EXPECT_EQ(theirs.at("SYSTEM").at("address"), QString());
    EXPECT_EQ(theirs.at("SYSTEM").at("osr"), QStringLiteral("8"));
    EXPECT_EQ(theirs.at("LIFETIME").at("hold_v"), QStringLiteral("-3.25"));
    EXPECT_EQ(theirs.at("DEVICE").at("pixel_list"), QStringLiteral("[1, 8]"));
    EXPECT_EQ(theirs.at("SAVE").at("device"), QStringLiteral("100% ;test"));
}

// Hand-edited profiles: seeded random INI texts within the rules both readers share (no indented
// lines, a section first, no key without "=" or ":") read the same through configparser and here,
// with separators, comment markers and percent signs inside values, blanks around the separator,
// repeated sections and keys, comments and empty lines, and either line end.
TEST_F(ProfileStore, RandomHandWrittenTextsReadAsConfigparserReadsThem) {
    FILES_REQUIRE_PYTHON();
    // The fixed seed makes the same build draw the same 300 texts on every run, so a failure can
    // be repeated. Adding or removing a draw anywhere below changes all texts after it.
    std::mt19937 random(20240501);
    // Builds a text of random length, both limits included, from the characters of the alphabet. A
    // lower limit of 0 can give an empty text. strlen() leaves out the closing NUL, so it is never
    // drawn.
    const auto pick = [&random](const char* alphabet, int minLength, int maxLength) {
        const int length = std::uniform_int_distribution<int>(minLength, maxLength)(random);
        const int size = static_cast<int>(std::strlen(alphabet));
        QByteArray text;
        for (int i = 0; i < length; ++i)
            text += alphabet[std::uniform_int_distribution<int>(0, size - 1)(random)];
        return text;
    };
    // Draws from 1 to 100, so chance(15) is true for 1 to 15, which is 15 times in 100.
    const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
    };

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList paths;
    QList<QByteArray> texts;
    for (int file = 0; file < 300; ++file) {
        // Drawn once per file, so a single text never mixes the two line ends.
        const QByteArray end = chance(50) ? "\r\n" : "\n";
        QByteArray text;
        QList<QByteArray> sections;
        const int lines = std::uniform_int_distribution<int>(1, 25)(random);
        for (int line = 0; line < lines; ++line) {
            // The first line is always a section, because configparser raises an error for a key
            // before any section. The later tests see only what the earlier ones let through:
            // after the first line about 15% are sections, 8.5% comments (10% of 85), 6% empty
            // lines (8% of 76.5) and some 70% keys.
            if (line == 0 || chance(15)) {
                // Now and then a section seen before: configparser merges it as this reader does.
                const QByteArray name =
                    !sections.isEmpty() && chance(30)
                        ? sections.at(std::uniform_int_distribution<int>(0, sections.size() - 1)(random))
                        : "S" + pick("ABCXYZabc0129_ .-%", 1, 8);
                // Names begin with "S", so none can be "DEFAULT", which configparser treats
                // specially and leaves out of sections(). The alphabet has no "]", which would end
                // the name early.
                sections.append(name);
                text += '[' + name + ']' + end;
            } else if (chance(10)) {
                text += (chance(50) ? "#" : ";") + pick("abc =:;#[]%", 0, 12) + end;
            } else if (chance(8)) {
                text += end;
            } else {
                // The first character comes from a shorter alphabet, without blank, dot, percent
                // sign or dash, so no line is indented; configparser would take an indented line
                // as a continuation of the value above. Neither alphabet holds a separator, so the
                // first "=" or ":" in the line is the real one.
                const QByteArray key = pick("abcXYZ_09", 1, 1) + pick("abcXYZ_09 .%-", 0, 10);
                const QByteArray blanks = chance(50) ? " " : "";
                // May be empty, and may begin with a separator or a comment marker: "a==1" has to
                // read as key "a" with the value "=1".
                const QByteArray value = pick("abcXYZ 09=:;#[]%()$,.\\/\"'", 0, 30);
                text += key + blanks + (chance(70) ? "=" : ":") + blanks + value + end;
            }
        }
        const QString path = dir.filePath(QStringLiteral("p%1.ini").arg(file));
        writeAll(path, text);
        paths.append(path);
        texts.append(text);
    }

    // strict=False lets sections and keys repeat, which otherwise raises an error. Sections and
    // items are printed as nested lists and not as objects, so their order survives the JSON. One
    // run handles all the files, which avoids starting Python 300 times.
    const QString read = QStringLiteral("import configparser, json, sys\n"
                                        "out = []\n"
                                        "for path in sys.argv[1:]:\n"
                                        "    c = configparser.RawConfigParser(strict=False)\n"
                                        "    with open(path, encoding='ascii') as f:\n"
                                        "        c.read_file(f)\n"
                                        "    out.append([[s, list(c[s].items())] for s in c.sections()])\n"
                                        "print(json.dumps(out))\n");
    const QJsonArray theirs = runPythonJson(read, paths).array();
    // Must hold before the loop, which uses one index for both lists; a failed script gives an
    // empty array and ends the test here.
    ASSERT_EQ(theirs.size(), paths.size());
    for (int file = 0; file < paths.size(); ++file) {
        const IniStore::Profile mine = IniStore::parseIni(texts.at(file));
        QJsonArray mineJson;
        // Builds the same shape as the script prints, [section, [[key, value], ...]], so one
        // comparison covers names, values and the order of sections and keys.
        for (const auto& [section, values] : mine) {
            QJsonArray items;
            for (const auto& [key, value] : values)
                items.append(QJsonArray{key, value});
            mineJson.append(QJsonArray{section, items});
        }
        // Prints the whole text on a mismatch, since the files are gone once the test ends.
        EXPECT_EQ(mineJson, theirs.at(file).toArray()) << texts.at(file).toStdString();
    }
}

} // namespace
