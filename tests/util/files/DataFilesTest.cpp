// The four kinds of data and settings file: names, headers, rows, numbering, and Python's csv
// module reading them back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include "FilesTestSupport.h"
#include "common/Errors.h"
#include "common/TextForm.h"
#include "util/DataFiles.h"

using namespace FilesTest;

namespace {

// Builds the settings for one kind of run. SYSTEM, DEVICE and SAVE are filled in both cases, but
// only one of LIFETIME and IVL, so the result for one kind also serves as incomplete settings for
// the other.
SettingsDict settings(const QList<int>& pixels, bool lifetime) {
    SettingsDict s;
    s.set("SYSTEM", "address", QStringLiteral("127.0.0.1"));
    s.set("SYSTEM", "led_i_range", 3);
    // Not written to the file as stored: the expected rows below show lux_range 2 as "Lux Range,3"
    // and osr 5 as "Sampling Rate,4096", while led_i_range 3 stays 3.
    s.set("SYSTEM", "lux_range", 2);
    s.set("SYSTEM", "osr", 5);
    if (lifetime) {
        s.set("LIFETIME", "duration", 24.0);
        s.set("LIFETIME", "interval", 1.5);
        s.set("LIFETIME", "hold_v", -3.0);
        s.set("LIFETIME", "left_axis_label", QStringLiteral("Current"));
        s.set("LIFETIME", "right_axis_label", QStringLiteral("Luminance"));
    } else {
        // Flags are stored as integers and appear in the file as words: meas_light 1 becomes True
        // and hysteresis 0 becomes False.
        s.set("IVL", "meas_light", 1);
        s.set("IVL", "start_v", -1.0);
        s.set("IVL", "end_v", 2.0);
        s.set("IVL", "inc_v", 0.02);
        s.set("IVL", "settle_time", 0.05);
        s.set("IVL", "hysteresis", 0);
    }
    s.set("DEVICE", "pixel_list", pixels);
    s.set("DEVICE", "pixel_area", 0.0025);
    s.set("DEVICE", "inverted", 1);
    // Nothing from this section shows up in the expected settings rows.
    s.set("SAVE", "auto_save", 1);
    s.set("SAVE", "directory", QStringLiteral("/x"));
    s.set("SAVE", "device", QStringLiteral("Device 1"));
    return s;
}

// Every row of a CSV file as Python's csv module reads it.
QVector<QStringList> pythonRows(const QString& path) {
    // newline='' hands line ends to the csv module untouched, as it requires. The cells stay
    // strings, so callers compare the text as written and not a converted number.
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='')))))\n");
    QVector<QStringList> rows;
    for (const QJsonValue& row : runPythonJson(script, {path}).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

TEST(DataFiles, NamesFollowTheLabelAsTyped) {
    EXPECT_EQ(DataFiles::ivlDataFileName(QStringLiteral("Device 1"), 3),
              QStringLiteral("Device 1 Pixel 3.csv"));
    // An empty label is not replaced or trimmed, so the name begins with the space that separates
    // the label from "Pixel".
    EXPECT_EQ(DataFiles::ivlDataFileName(QString(), 1), QStringLiteral(" Pixel 1.csv"));
    EXPECT_EQ(DataFiles::ivlDataFileName(QStringLiteral("A"), 12), QStringLiteral("A Pixel 12.csv"));
    // A label may contain "%1", which is also a QString::arg placeholder. It has to come through
    // unchanged, so the label must not end up as a pattern for a later substitution.
    EXPECT_EQ(DataFiles::ivlSettingsFileName(QStringLiteral("D%1")), QStringLiteral("D%1 IVL Settings.csv"));
    EXPECT_EQ(DataFiles::lifetimeDataFileName(QStringLiteral("OLED"), 8),
              QStringLiteral("OLED Pixel 8 Lifetime.csv"));
    EXPECT_EQ(DataFiles::lifetimeSettingsFileName(QString()), QStringLiteral(" Lifetime Settings.csv"));
}

TEST(DataFiles, IvlSettingsFileRowsAndQuoting) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.csv"));
    FileFunctions::saveToCsv(DataFiles::ivlSettingsTable(settings({1, 2, 3, 4}, false)), path);
    // The order of the rows is part of the form. The pixel list is one cell whose commas force the
    // quotes, and whole-number settings such as 4096 stay without a point while voltages keep
    // theirs (-1.0).
    EXPECT_EQ(readAll(path), "Current Range,3\r\n"
                             "Lux Range,3\r\n"
                             "Sampling Rate,4096\r\n"
                             "Pixels to Measure,\"[1, 2, 3, 4]\"\r\n"
                             "Pixel Area (cm^2),0.0025\r\n"
                             "Inverted Device,True\r\n"
                             "Measure Light,True\r\n"
                             "Start Voltage (V),-1.0\r\n"
                             "End Voltage (V),2.0\r\n"
                             "Voltage Increment (V),0.02\r\n"
                             "Settle Time (s),0.05\r\n"
                             "Hysteresis I-V,False\r\n");
    // saveToCsv refuses an existing file, so the old one has to go before the path is used again.
    QFile::remove(path);
    FileFunctions::saveToCsv(DataFiles::ivlSettingsTable(settings({3}, false)), path);
    // A list of one pixel has no comma and therefore no quotes, so the same row looks different
    // from the one above.
    EXPECT_TRUE(readAll(path).contains("\r\nPixels to Measure,[3]\r\n"));

    // The byte comparisons above need no interpreter; only this independent reading depends on
    // one.
    if (!python().isEmpty()) {
        QFile::remove(path);
        FileFunctions::saveToCsv(DataFiles::ivlSettingsTable(settings({2, 5}, false)), path);
        const QVector<QStringList> rows = pythonRows(path);
        ASSERT_EQ(rows.size(), 12);
        // The quotes belong to the file form only: the reader gets the list back as a single cell
        // without them.
        EXPECT_EQ(rows[3], (QStringList{"Pixels to Measure", "[2, 5]"}));
        EXPECT_EQ(rows[2], (QStringList{"Sampling Rate", "4096"}));
    }
}

TEST(DataFiles, LifetimeSettingsFileRows) {
    // The first six rows match those of the IVL file for the same SYSTEM and DEVICE values, and
    // the LIFETIME values follow. The table is compared as text, so no file is needed.
    const CsvTable table = DataFiles::lifetimeSettingsTable(settings({1}, true));
    EXPECT_EQ(FileFunctions::csvText(table), "Current Range,3\r\n"
                                             "Lux Range,3\r\n"
                                             "Sampling Rate,4096\r\n"
                                             "Pixels to Measure,[1]\r\n"
                                             "Pixel Area (cm^2),0.0025\r\n"
                                             "Inverted Device,True\r\n"
                                             "Duration (Hours),24.0\r\n"
                                             "Interval (mins),1.5\r\n"
                                             "Hold Voltage (V),-3.0\r\n");
}

TEST(DataFiles, SettingsTablesRefuseMissingValues) {
    SettingsDict s = settings({1}, false);
    // This is a local copy of the section, so the removal takes effect only once setSection stores
    // it back.
    SettingsDict::Section ivl = s.section("IVL");
    ivl.remove("settle_time");
    s.setSection("IVL", ivl);
    EXPECT_THROW(DataFiles::ivlSettingsTable(s), SettingsError);
    // Here the whole LIFETIME section is absent, whereas the case above lacks a single key.
    EXPECT_THROW(DataFiles::lifetimeSettingsTable(settings({1}, false)), SettingsError);
}

TEST(DataFiles, IvlDataFileHeaderAndColumns) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.csv"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each key holds one column of the file, with one value per measured point. The second and
    // third points have different values in every column, so exchanged columns would show up in
    // the comparison.
    PixelRecord record;
    record.insert("voltage", {0.0, 0.1, 0.2});
    record.insert("Current", {0.0, 1.5e-05, 0.002});
    record.insert("Illuminance", {0.0, 12.5, 80.0});
    record.insert("Luminance", {0.0, 3.98, 25.4});
    record.insert("White Count", {0.0, 100.0, 2000.0});
    record.insert("Current Efficiency", {0.0, 2.0, 1.0});
    // Values that are not finite must keep their place in the row as nan and inf, since an empty
    // or dropped cell would break the seven-column form.
    record.insert("Power Efficiency", {nan, std::numeric_limits<double>::infinity(), 0.5});
    FileFunctions::saveToCsv(DataFiles::ivlDataHeader(), path);
    FileFunctions::appendToCsv(DataFiles::ivlDataColumns(record), path);
    EXPECT_EQ(readAll(path),
              "V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n"
              "0.0,0.0,0.0,0.0,0.0,0.0,nan\r\n"
              "0.1,1.5e-05,12.5,3.98,100.0,2.0,inf\r\n"
              "0.2,0.002,80.0,25.4,2000.0,1.0,0.5\r\n");

    // A pixel whose record holds no point gives the header alone.
    PixelRecord empty;
    // Every key is present with an empty list, which is different from a missing key: it gives
    // columns of equal length zero, so the append adds no rows.
    for (const QString& key : Quantities::recordKeys())
        empty.insert(key, {});
    const QString emptyPath = dir.filePath(QStringLiteral("e.csv"));
    FileFunctions::saveToCsv(DataFiles::ivlDataHeader(), emptyPath);
    FileFunctions::appendToCsv(DataFiles::ivlDataColumns(empty), emptyPath);
    // The expected header is cut from the first file up to and including its first line feed,
    // hence the + 1.
    EXPECT_EQ(readAll(emptyPath), readAll(path).left(readAll(path).indexOf('\n') + 1));
}

TEST(DataFiles, LifetimeRowsAppendOnePerCycle) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.csv"));
    FileFunctions::saveToCsv(DataFiles::lifetimeDataHeader(), path);
    // Each pass appends a table of one row to the same file. For cycle 2 the time is 2 * 60.25 =
    // 120.5 and every other quantity is 2.5, which is the last row checked below.
    for (int cycle = 0; cycle < 3; ++cycle) {
        PointRecord p;
        p.insert("time", cycle * 60.25);
        for (const QString& key : Quantities::recordKeys())
            p.insert(key, cycle + 0.5);
        FileFunctions::appendToCsv(DataFiles::lifetimeDataRow(p), path);
    }
    if (python().isEmpty()) {
        // One header line and three rows make four line feeds, as no cell contains one itself.
        EXPECT_EQ(readAll(path).count('\n'), 4);
        return;
    }
    const QVector<QStringList> rows = pythonRows(path);
    ASSERT_EQ(rows.size(), 4);
    // The lifetime header has the time first and then the same seven headings as the IVL file.
    EXPECT_EQ(rows[0], (QStringList{"Time (s)", "V (V)", "I (A)", "Illuminance (lx)", "Luminance (cd/m^2)",
                                    "White Count", "CE (cd/A)", "PE (lm/W)"}));
    EXPECT_EQ(rows[3], (QStringList{"120.5", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5"}));

    PointRecord incomplete;
    // With only the time set, the row must be refused and not written with gaps.
    incomplete.insert("time", 1.0);
    EXPECT_THROW(DataFiles::lifetimeDataRow(incomplete), SettingsError);
}

TEST(DataFiles, FreshPathsAreNumberedThenChecked) {
    QTemporaryDir dir;
    const QString data = DataFiles::ivlDataFileName(QStringLiteral("Device 1"), 1);
    // freshPath only picks a name and does not reserve it. The free name is returned as it is, and
    // the number (2) appears once the file really exists.
    DataFiles::FreshPath first = DataFiles::freshPath(dir.path(), data);
    ASSERT_TRUE(first.valid) << first.message.toStdString();
    EXPECT_EQ(first.path, dir.filePath(data));
    FileFunctions::saveToCsv(DataFiles::ivlDataHeader(), first.path);
    EXPECT_EQ(DataFiles::freshPath(dir.path(), data).path,
              dir.filePath(QStringLiteral("Device 1 Pixel 1 (2).csv")));

    // The settings file lives one level down and is numbered on its own.
    ASSERT_TRUE(DataFiles::ensureSettingsFolder(dir.path()));
    // The repeated call finds the folder already there and must still report success, since later
    // runs save into the same folder.
    ASSERT_TRUE(DataFiles::ensureSettingsFolder(dir.path()));
    const QString settingsName = DataFiles::ivlSettingsFileName(QStringLiteral("Device 1"));
    EXPECT_EQ(DataFiles::freshPath(DataFiles::settingsFolder(dir.path()), settingsName).path,
              dir.filePath(QStringLiteral("Settings/Device 1 IVL Settings.csv")));

    // With no usable folder the result carries a message for the user, and an empty directory is
    // told apart from one that does not exist.
    EXPECT_EQ(DataFiles::freshPath(QString(), data).message, QStringLiteral("No save directory entered"));
    EXPECT_EQ(DataFiles::freshPath(dir.filePath(QStringLiteral("gone")), data).message,
              QStringLiteral("Save directory does not exist"));
    // The parent "gone" is missing too, and the call does not create a save folder on the user's
    // behalf.
    EXPECT_FALSE(DataFiles::ensureSettingsFolder(dir.filePath(QStringLiteral("gone/deeper"))));
}

// The name chosen for a new file can be taken before the file is created: by another run with the
// same label and folder, or by a link planted in a shared folder. The file then gets the next free
// number and nothing that was there is touched.
TEST(DataFiles, ANameTakenBetweenTheChoiceAndTheCreationMovesOnToTheNextNumber) {
    QTemporaryDir dir;
    const QString name = DataFiles::lifetimeDataFileName(QStringLiteral("Race"), 1);
    // Never created, so the link to it is dangling, and its later existence would prove that
    // something was written through the link.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    struct Case {
        const char* what;
        bool link;
    };
    // The passes share one folder, so the numbers go on. The first chooses the plain name, finds
    // it taken and writes (2); the second chooses (3), finds the link there and writes (4).
    for (const Case& c : {Case{"another run's file", false}, Case{"a planted link", true}}) {
        // Chosen before the name is occupied below, so the path is already out of date when
        // saveFresh receives it.
        const DataFiles::FreshPath target = DataFiles::freshPath(dir.path(), name);
        ASSERT_TRUE(target.valid) << c.what;
        if (c.link) {
            if (!QFile::link(elsewhere, target.path))
                GTEST_SKIP() << "no symbolic links here";
        } else {
            writeAll(target.path, "the other run's header\r\n");
        }
        // The path returned is the one really written, so a caller must use it for later appends
        // instead of target.path.
        const QString written = DataFiles::saveFresh(target, DataFiles::lifetimeDataHeader());
        EXPECT_NE(written, target.path) << c.what;
        EXPECT_EQ(readAll(written), FileFunctions::csvText(DataFiles::lifetimeDataHeader())) << c.what;
        if (c.link)
            EXPECT_FALSE(QFile::exists(elsewhere)) << "the link was followed";
        else
            EXPECT_EQ(readAll(target.path), "the other run's header\r\n");
    }
    // QDir::System makes the listing include the dangling link. Four entries are one occupied name
    // and one written file from each pass, with nothing left over from the failed attempts.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name),
              (QStringList{"Race Pixel 1 Lifetime (2).csv", "Race Pixel 1 Lifetime (3).csv",
                           "Race Pixel 1 Lifetime (4).csv", "Race Pixel 1 Lifetime.csv"}));
}

// Runs started at the same moment with the same label and folder each get files of their own.
TEST(DataFiles, SimultaneousRunsNeverShareAFile) {
    // Eight threads go through the same twelve names, so each name is wanted eight times and 8 *
    // 12 = 96 different files must result.
    QTemporaryDir dir;
    constexpr int kRuns = 8;
    constexpr int kPixels = 12;
    // Sized before the threads start and never resized. Each thread appends only to the list at
    // its own index, so no lock is needed.
    std::vector<QStringList> written(kRuns);
    std::vector<std::thread> runs;
    for (int r = 0; r < kRuns; ++r)
        runs.emplace_back([&, r] {
            // The run number r is captured by value, because the loop variable changes and goes
            // out of scope while the threads are running.
            for (int pixel = 1; pixel <= kPixels; ++pixel) {
                const QByteArray mark = "run " + QByteArray::number(r) + "\r\n";
                const DataFiles::FreshPath target = DataFiles::freshPath(
                    dir.path(), DataFiles::lifetimeDataFileName(QStringLiteral("Same"), pixel));
                // The mark is trimmed because the writer adds the CRLF itself; the file then holds
                // exactly the text that is compared below.
                const CsvTable table{CsvColumn{CsvCell(QString::fromLatin1(mark.trimmed()))}};
                written[std::size_t(r)] << DataFiles::saveFresh(target, table);
            }
        });
    // All threads must have ended before their lists are read, and a std::thread destroyed while
    // still joinable would terminate the program.
    for (auto& run : runs)
        run.join();
    QSet<QString> all;
    for (int r = 0; r < kRuns; ++r)
        for (const QString& path : written[std::size_t(r)]) {
            // Two runs given the same path would show up here, and a file overwritten by another
            // run would fail the check of its content below.
            EXPECT_FALSE(all.contains(path)) << path.toStdString() << " written twice";
            all.insert(path);
            EXPECT_EQ(readAll(path), "run " + QByteArray::number(r) + "\r\n") << path.toStdString();
        }
    EXPECT_EQ(all.size(), kRuns * kPixels);
}

// Runs started together each make the "Settings" folder or find it made by the other; what is
// there in its place and is not a real folder (a link to a folder someone else controls, a file)
// is refused with the reason, and nothing is written through it.
TEST(DataFiles, TheSettingsFolderIsMadeOnceByRacingRunsAndNeverFollowedThroughALink) {
    // Each round starts with a new, empty folder, because the race to create "Settings" can happen
    // only once per folder.
    for (int round = 0; round < 20; ++round) {
        QTemporaryDir dir;
        constexpr int kRuns = 8;
        // char and not bool: std::vector<bool> packs its elements into shared bytes, so threads
        // writing neighbouring elements would race with each other.
        std::vector<char> made(kRuns, 0);
        std::vector<std::thread> runs;
        for (int r = 0; r < kRuns; ++r)
            runs.emplace_back([&, r] { made[std::size_t(r)] = DataFiles::ensureSettingsFolder(dir.path()); });
        for (auto& run : runs)
            run.join();
        // Losing the race still counts as success: each run needs the folder to be there,
        // whichever run made it.
        for (int r = 0; r < kRuns; ++r)
            EXPECT_TRUE(made[std::size_t(r)]) << "round " << round << ", run " << r;
    }

    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString save = dir.filePath(QStringLiteral("save"));
    ASSERT_TRUE(QDir().mkpath(save));
    // The target is a real and writable folder, so following the link would work without any
    // error. Only a check of the link itself can refuse it.
    if (!QFile::link(elsewhere, DataFiles::settingsFolder(save)))
        GTEST_SKIP() << "no symbolic links here";
    QString reason;
    EXPECT_FALSE(DataFiles::ensureSettingsFolder(save, &reason));
    // The message shows the path with the separators of the platform, so the expected path is
    // converted in the same way.
    EXPECT_TRUE(reason.contains(QDir::toNativeSeparators(DataFiles::settingsFolder(save))))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("link"))) << reason.toStdString();

    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plain));
    {
        // Opening for writing creates an empty file under the folder's name. The inner scope
        // closes it before the next call looks at it.
        QFile file(DataFiles::settingsFolder(plain));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The same string is passed again after holding the reason about the link, and must now give
    // the one for a plain file.
    EXPECT_FALSE(DataFiles::ensureSettingsFolder(plain, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("not a folder"))) << reason.toStdString();
    // The linked folder is checked last, so anything created through the link by the refused call
    // would be found here.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

} // namespace
