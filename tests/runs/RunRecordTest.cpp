// Run records, the pointer to a lifetime test under way, and making an interrupted test's files
// ready to go on in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "common/Errors.h"
#include "models/SettingsDefaults.h"
#include "runs/FileWriter.h"
#include "runs/LifetimeJournal.h"
#include "runs/LifetimeReadBack.h"
#include "runs/LifetimeResume.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "runs/RunRecord.h"
#include "util/FileFunctions.h"

namespace {

// Both kinds of call go into one list, so a test can compare their order as well as their text;
// the prefix keeps a failure apart from a message.
struct RecordingSink : MessageSink {
    void message(const QString& text) override { lines << "msg: " + text; }
    void failure(const QString& text) override { lines << "red: " + text; }
    QStringList lines;
};

// A file that cannot be opened gives the same empty array as an empty file, so a missing file
// shows up only where a test expects some bytes.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The old content is replaced, since WriteOnly truncates. The folder must exist already. The
// ASSERT leaves only this helper: the calling test is marked as failed but goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The line end is part of the constant. Tests cut it on purpose: chopped(2) takes off just the
// "\r\n", and left(20) leaves a header broken off in the middle.
const QByteArray kHeader = "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),"
                           "PE (lm/W)\r\n";

// A running test whose parts agree: the file names carry the label "OLED 7" and the pixels 2 and 5
// in the order of pixel_list. LifetimeResume::refusal accepts it as it stands, so the tests below
// can spoil one part at a time.
RunRecord lifetimeRecord(const QString& folder) {
    SettingsDict settings = SettingsDefaults::initialLifetime();
    settings.set("SYSTEM", "address", "127.0.0.9");
    settings.set("LIFETIME", "duration", 1.5);
    settings.set("LIFETIME", "hold_v", 3.25);
    settings.set("DEVICE", "pixel_list", QList<int>{2, 5});
    settings.set("SAVE", "directory", folder);
    settings.set("SAVE", "device", "OLED 7");
    RunRecord record = RunRecord::begin(RunRecord::Kind::Lifetime, "quarvel", settings);
    record.data_files = QStringList{"OLED 7 Pixel 2 Lifetime.csv", "OLED 7 Pixel 5 Lifetime.csv"};
    // One count for each data file, in the same order. The tests that put files on disk give them
    // other row counts, which shows whether a number came from the record or from the files.
    record.cycles = QList<int>{3, 2};
    return record;
}

// The record is checked twice: first the JSON as another program would see it, then the values as
// read() restores them. A change of format has to satisfy both.
TEST(RunRecord, WritesEveryKeyAndReadsBackWhatItWrote) {
    QTemporaryDir dir;
    RunRecord record = lifetimeRecord(dir.path());
    record.board_number = 1234;
    record.riser_id = 70;
    record.resumed << QDateTime::currentDateTime();
    // The odd milliseconds matter: the comparison after reading back is in milliseconds, so an
    // origin stored in whole seconds would fail.
    record.time_origin = QDateTime::currentDateTime().addMSecs(-1234);
    const QString path = dir.filePath("Settings/OLED 7 Lifetime Run.json");
    QDir().mkpath(dir.filePath("Settings"));
    record.write(path);

    const QJsonObject json = QJsonDocument::fromJson(bytesOf(path)).object();
    // Only the presence of each key is checked here. "ended" and "error" must be there even while
    // they have no value, and are then null.
    for (const char* key :
         {"software", "kind", "started", "ended", "end_reason", "error", "address", "transport",
          "board_number", "riser_id", "host", "user", "settings", "data_files", "resumed", "cycles"})
        EXPECT_TRUE(json.contains(QLatin1String(key))) << key;
    EXPECT_EQ(json["kind"].toString(), "lifetime");
    EXPECT_EQ(json["end_reason"].toString(), "running");
    EXPECT_TRUE(json["ended"].isNull());
    EXPECT_TRUE(json["error"].isNull());
    EXPECT_EQ(json["transport"].toString(), "network");
    EXPECT_EQ(json["board_number"].toInt(), 1234);
    EXPECT_EQ(json["software"].toObject()["version"].toString(), record.version);
    // Local time with its offset, as ISO 8601 writes it.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d([+-]\d\d:\d\d|Z)$)")
                    .match(json["started"].toString())
                    .hasMatch())
        << json["started"].toString().toStdString();
    // Settings as a profile holds them.
    EXPECT_EQ(json["settings"].toObject()["LIFETIME"].toObject()["hold_v"].toString(), "3.25");
    EXPECT_EQ(json["settings"].toObject()["DEVICE"].toObject()["pixel_list"].toString(), "[2, 5]");
    // In the file the counts are keyed by data file name and not by position: the second name goes
    // with the second count, 2.
    EXPECT_EQ(json["cycles"].toObject()["OLED 7 Pixel 5 Lifetime.csv"].toInt(), 2);

    const RunRecord back = RunRecord::read(path);
    EXPECT_EQ(back.settings, record.settings); // the same types and values: a resume runs on them
    EXPECT_EQ(back.data_files, record.data_files);
    EXPECT_EQ(back.cycles, record.cycles);
    EXPECT_EQ(back.resumed.size(), 1);
    ASSERT_TRUE(back.time_origin.has_value());
    EXPECT_EQ(back.time_origin->toMSecsSinceEpoch(), record.time_origin->toMSecsSinceEpoch());
    EXPECT_EQ(back.board_number, 1234);
    EXPECT_EQ(back.riser_id, 70);
    // The save folder is the parent of the folder the record lies in, two steps up from the
    // record's own path.
    EXPECT_EQ(RunRecord::saveFolderOf(path), QDir(dir.path()).absolutePath());

    // A serial address, an IVL record: no lifetime keys.
    record.kind = RunRecord::Kind::Ivl;
    record.address = "/dev/pts/3";
    const QJsonObject ivl = record.toJson();
    EXPECT_EQ(ivl["transport"].toString(), "serial");
    EXPECT_FALSE(ivl.contains("resumed"));
    EXPECT_FALSE(ivl.contains("cycles"));
}

// Follows the rules and the pixel events into the file and back, then takes their keys away to get
// the record of a test that ran without rules.
TEST(RunRecord, KeepsTheRulesAndWhatTheyDecidedAndReadsAnOlderRecordAsRunWithoutRules) {
    QTemporaryDir dir;
    RunRecord record = lifetimeRecord(dir.path());
    record.settings.set("RULES", "stop_at", 50);
    const QDateTime at = QDateTime::fromString("2026-12-19T10:00:00.000+01:00", Qt::ISODateWithMs);
    // The boolean says whether the pixel was switched out and so picks the list in the file: true
    // goes to "switched_out", while the "open" event with false goes to "open". Pixel 2 has one
    // event of each sort and must appear in both lists.
    record.pixel_events = {
        {5, "shorted", true, 3600.5, at, "Pixel 5 switched out: shorted (…)"},
        {2, "open", false, 7200.0, at.addSecs(60), "Pixel 2 open (…)"},
        {2, "reached LT50", true, 9000.25, at.addSecs(120), "Pixel 2 reached LT50 at 2.5 h"}};
    const QString path = dir.filePath("record.json");
    record.write(path);

    const QJsonObject json = QJsonDocument::fromJson(bytesOf(path)).object();
    // Only stop_at was set above, so switch_out comes from the default settings. It is written as
    // a JSON boolean, although the settings give it as an integer.
    EXPECT_EQ(json["rules"].toObject(), (QJsonObject{{"switch_out", true}, {"stop_at", 50}}));
    EXPECT_FALSE(json["settings"].toObject().contains("RULES")); // one place: "rules"
    const QJsonArray out = json["switched_out"].toArray();
    ASSERT_EQ(out.size(), 2);
    // The whole object is compared, so an entry has exactly these four keys; the event's message
    // text is not among them.
    EXPECT_EQ(out[0].toObject(),
              (QJsonObject{
                  {"pixel", 5}, {"reason", "shorted"}, {"time_s", 3600.5}, {"at", RunRecord::timeText(at)}}));
    EXPECT_EQ(out[1].toObject()["reason"].toString(), "reached LT50");
    ASSERT_EQ(json["open"].toArray().size(), 1);
    EXPECT_EQ(json["open"].toArray()[0].toObject()["pixel"].toInt(), 2);

    const RunRecord back = RunRecord::read(path);
    EXPECT_EQ(back.settings, record.settings);
    // The pixels come in the order of their events, not sorted: 5 left at 3600.5 s, before 2 at
    // 9000.25 s.
    EXPECT_EQ(back.switchedOutPixels(), (QList<int>{5, 2}));
    EXPECT_EQ(back.openPixels(), QList<int>{2});
    ASSERT_EQ(back.pixel_events.size(), 3);
    EXPECT_EQ(back.pixel_events[0].time, 3600.5);
    EXPECT_EQ(back.pixel_events[0].at, at);

    // A record written before the rules existed: its test ran without them, and goes on so.
    QJsonObject older = json;
    // With "rules" missing, both rules must read as 0. Taking the present defaults instead would
    // turn switch_out on for a test that began without it.
    older.remove("rules");
    older.remove("switched_out");
    older.remove("open");
    const RunRecord old = RunRecord::fromJson(older);
    EXPECT_EQ(old.settings.integer("RULES", "switch_out"), 0);
    EXPECT_EQ(old.settings.integer("RULES", "stop_at"), 0);
    EXPECT_TRUE(old.pixel_events.isEmpty());

    // Once "rules" is there it is no longer treated as an older record: with a stop_at of 60, and
    // the two lists still missing, reading throws instead of falling back to zeros.
    older["rules"] = QJsonObject{{"switch_out", true}, {"stop_at", 60}};
    EXPECT_THROW(RunRecord::fromJson(older), ConversionError);
}

// A caller can tell a missing record from a bad one by the exception type. The bad ones are text
// that is no JSON, an object that lacks nearly all keys, and JSON whose top level is an array.
TEST(RunRecord, RefusesWhatIsNotARecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.json");
    EXPECT_THROW(RunRecord::read(path), FileNotFoundError);
    for (const QByteArray& text :
         {QByteArray("not json"), QByteArray("{\"kind\": \"lifetime\"}"), QByteArray("[1, 2]")}) {
        writeBytes(path, text);
        EXPECT_THROW(RunRecord::read(path), ConversionError) << text.toStdString();
    }
}

// The record takes over the folder, the device name and any number of the settings file: "Dev
// Lifetime Settings (3).csv" gives "Dev Lifetime Run (3).json". The folder is itself called
// "Settings" and must keep its name, and a dot in the device name or an empty device must not
// upset the result.
TEST(RunRecord, IsNumberedWithTheSettingsFileItSitsBeside) {
    struct Case {
        const char* settings;
        RunRecord::Kind kind;
        const char* device;
        const char* record;
    };
    const Case cases[] = {
        {"/s/Settings/Dev Lifetime Settings.csv", RunRecord::Kind::Lifetime, "Dev",
         "/s/Settings/Dev Lifetime Run.json"},
        {"/s/Settings/Dev Lifetime Settings (3).csv", RunRecord::Kind::Lifetime, "Dev",
         "/s/Settings/Dev Lifetime Run (3).json"},
        {"/s/Settings/A.b IVL Settings (12).csv", RunRecord::Kind::Ivl, "A.b",
         "/s/Settings/A.b IVL Run (12).json"},
        {"/s/Settings/ IVL Settings.csv", RunRecord::Kind::Ivl, "", "/s/Settings/ IVL Run.json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunRecord::pathBeside(c.settings, c.kind, c.device), QString(c.record)) << c.settings;
}

// An empty text means the test may be resumed; any other text is the reason against it. No data
// file exists in the folder here, so the refusal is decided from the record alone, and the files
// themselves are checked later by prepare().
TEST(LifetimeResume, RefusesRecordsThatCannotBeResumed) {
    QTemporaryDir dir;
    const RunRecord good = lifetimeRecord(dir.path());
    EXPECT_EQ(LifetimeResume::refusal(good), QString());
    struct Case {
        const char* what;
        std::function<void(RunRecord&)> change;
    };
    const Case cases[] = {
        {"an IVL record", [](RunRecord& r) { r.kind = RunRecord::Kind::Ivl; }},
        {"an ended test", [](RunRecord& r) { r.end_reason = RunRecord::Finished; }},
        {"a file elsewhere", [](RunRecord& r) { r.data_files[1] = "../../elsewhere.csv"; }},
        {"a parent folder", [](RunRecord& r) { r.data_files[0] = ".."; }},
        {"files and pixels apart", [](RunRecord& r) { r.data_files.removeLast(); }},
        // Only the names the run creates for its label and pixels, in the pixels' order.
        {"a plain file of the folder", [](RunRecord& r) { r.data_files[0] = "notes.txt"; }},
        {"a csv file of the folder", [](RunRecord& r) { r.data_files[1] = "other.csv"; }},
        {"another pixel's file", [](RunRecord& r) { r.data_files.swapItemsAt(0, 1); }},
        {"another label's file", [](RunRecord& r) { r.data_files[0] = "OLED 8 Pixel 2 Lifetime.csv"; }},
        {"a number 1", [](RunRecord& r) { r.data_files[0] = "OLED 7 Pixel 2 Lifetime (1).csv"; }},
        {"a leading zero", [](RunRecord& r) { r.data_files[0] = "OLED 7 Pixel 2 Lifetime (02).csv"; }},
        {"no number", [](RunRecord& r) { r.data_files[0] = "OLED 7 Pixel 2 Lifetime ().csv"; }},
        {"an IVL data file", [](RunRecord& r) { r.data_files[0] = "OLED 7 Pixel 2.csv"; }},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so that a refusal can only be due to that one change.
        RunRecord record = good;
        c.change(record);
        EXPECT_NE(LifetimeResume::refusal(record), QString()) << c.what;
    }
    // Numbers from 2 upwards are names a run creates when the plain name is taken. Each file has
    // its own number, so 2 and 13 may stand side by side.
    RunRecord numbered = good;
    numbered.data_files[0] = "OLED 7 Pixel 2 Lifetime (2).csv";
    numbered.data_files[1] = "OLED 7 Pixel 5 Lifetime (13).csv";
    EXPECT_EQ(LifetimeResume::refusal(numbered), QString());
}

// A record planted in a shared save folder may name files that exist and are not the test's. Each
// is refused with its name before anything is touched: every byte stays as it was.
TEST(LifetimeResume, FilesThatAreNotTheTestsOwnAreRefusedAndLeftAsTheyAre) {
    // The plant function runs once the record and two good data files are in place, and spoils
    // just one thing. The last member is the name that the error text has to contain.
    struct Case {
        const char* what;
        std::function<void(const QString& save, const RunRecord& record)> plant;
        QString named; // in the message
    };
    const QByteArray row = "0.0,3.0,0.001,10.0,100.0,5.0,10.0,nan\r\n";
    const Case cases[] = {
        {"a file without the header",
         [](const QString& save, const RunRecord& r) {
             writeBytes(save + "/" + r.data_files[1], "my notes\nend");
         },
         "OLED 7 Pixel 5 Lifetime.csv"},
        {"a header with something after it on the line",
         [&](const QString& save, const RunRecord& r) {
             // The line begins with the complete header and goes on with ",x" where the line end
             // belongs, so comparing only the beginning would accept it.
             writeBytes(save + "/" + r.data_files[1], kHeader.chopped(2) + ",x\r\n" + row);
         },
         "OLED 7 Pixel 5 Lifetime.csv"},
        {"a link to a file of the folder",
         [&](const QString& save, const RunRecord& r) {
             // The target has a correct header and a whole row, so nothing but the link itself can
             // be the reason to refuse it. The data file is removed first because a link cannot be
             // made over an existing name.
             writeBytes(save + "/other.csv", kHeader + row);
             QFile::remove(save + "/" + r.data_files[1]);
             QFile::link(save + "/other.csv", save + "/" + r.data_files[1]);
         },
         "OLED 7 Pixel 5 Lifetime.csv"},
        {"a linked Settings folder",
         [&](const QString& save, const RunRecord& r) {
             // The record is written again through the link, so it can still be found at its path
             // and the refusal is about the linked folder, not about a missing record.
             QDir(save + "/Settings").removeRecursively();
             QDir().mkpath(save + "/../theirs");
             QFile::link(save + "/../theirs", save + "/Settings");
             r.write(save + "/Settings/OLED 7 Lifetime Run.json");
         },
         "Settings"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // The save folder lies one level down, so that the "theirs" folder planted beside it still
        // belongs to this case's temporary folder and goes away with it.
        const QString save = dir.filePath("save");
        QDir().mkpath(save + "/Settings");
        const QString recordPath = save + "/Settings/OLED 7 Lifetime Run.json";
        const RunRecord record = lifetimeRecord(save);
        record.write(recordPath);
        // The first file is sound but ends in half a row, which a resume would cut. If it were cut
        // before the second file is looked at, the comparison of bytes below would fail, so all
        // checks must come before the first write.
        writeBytes(save + "/" + record.data_files[0], kHeader + row + "60.0,3.0"); // a row cut off
        writeBytes(save + "/" + record.data_files[1], kHeader + row);
        c.plant(save, record);
        // Taken after the planting, so the planted content is part of what must stay the same.
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(save).entryList(QDir::Files))
            before.insert(name, bytesOf(save + "/" + name));
        // Without this, an empty folder would let the comparison loop below pass with nothing
        // compared.
        ASSERT_FALSE(before.isEmpty());
        try {
            // Coming back from this call at all is a failure. An exception that is not an IOError
            // is not caught here and fails the test as well.
            LifetimeResume::prepare(record, recordPath);
            ADD_FAILURE() << c.what << ": resumed";
        } catch (const IOError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.named)) << c.what << ": " << e.what();
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(bytesOf(save + "/" + it.key()), it.value()) << c.what << ": " << it.key().toStdString();
    }
}

// Goes through a resume on real files: repair them, count the whole rows, read them back as
// cycles, then repeat the repair and work out the end time.
TEST(LifetimeResume, CutsHalfRowsReadsRowsBackAndKeepsWholeFiles) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Settings"));
    const QString recordPath = dir.filePath("Settings/OLED 7 Lifetime Run.json");
    RunRecord record = lifetimeRecord(dir.path());
    const QString file2 = dir.filePath(record.data_files[0]);
    const QString file5 = dir.filePath(record.data_files[1]);
    const QByteArray row1 = "0.0,3.0,0.001,10.0,100.0,5.0,10.0,nan\r\n";
    const QByteArray row2 = "60.5,3.0,0.002,11.0,110.0,6.0,5.5,inf\r\n";
    // Pixel 2: two whole rows and one cut off mid-write; pixel 5: a header cut off mid-write.
    writeBytes(file2, kHeader + row1 + row2 + "121.0,3.0,0.0");
    writeBytes(file5, kHeader.left(20));
    // Asked while the half row is still there: 121.0 stands on a line without an end and does not
    // count, so the last whole row gives 60.5.
    EXPECT_EQ(LifetimeResume::lastRowTime(record, recordPath), 60.5);

    const LifetimeResume::Files files = LifetimeResume::prepare(record, recordPath);
    EXPECT_EQ(bytesOf(file2), kHeader + row1 + row2);
    // A broken header is completed rather than cut to nothing, so the file is ready for its first
    // row.
    EXPECT_EQ(bytesOf(file5), kHeader);
    EXPECT_EQ(files.paths, (QStringList{file2, file5}));
    // The counts come from the files, not from the record, which says 3 and 2. Files of different
    // length are allowed, and the number of cycles is that of the longest: 2 for {2, 0}.
    EXPECT_EQ(files.rows, (QList<int>{2, 0}));
    EXPECT_EQ(files.cycles, 2);
    // The rows back, the k-th row of every file as cycle k.
    LifetimeReadBack reader(files.paths, {2, 5});
    // Asking for more than there is gives what is left: two cycles of the ten asked for, after
    // which the reader is at its end.
    const QList<CycleRecord> cycles = reader.next(10);
    EXPECT_TRUE(reader.atEnd());
    ASSERT_EQ(cycles.size(), 2);
    // A pixel whose file has no row for a cycle is left out of that cycle, not filled in with
    // empty values.
    EXPECT_EQ(cycles[1].keys(), std::vector<int>{2});
    EXPECT_EQ(cycles[1].at(2).at("time"), 60.5);
    EXPECT_EQ(cycles[1].at(2).at("Current"), 0.002);
    EXPECT_TRUE(std::isinf(cycles[1].at(2).at("Power Efficiency")));
    ASSERT_TRUE(files.last.has_value());
    EXPECT_EQ(*files.last, 60.5);
    EXPECT_EQ(LifetimeResume::rowCounts(record, recordPath), (QList<int>{2, 0}));

    // Whole files are left exactly as they are.
    const LifetimeResume::Files again = LifetimeResume::prepare(record, recordPath);
    EXPECT_EQ(bytesOf(file2), kHeader + row1 + row2);
    EXPECT_EQ(again.rows, files.rows);

    // The end is the files' time 0 plus the duration (1.5 h).
    record.time_origin = QDateTime::fromString("2026-05-01T10:00:00+02:00", Qt::ISODate);
    // 1.5 h times 3600 is 5400 s. It is counted from the origin of the files' times, not from the
    // moment the test is resumed.
    EXPECT_EQ(LifetimeResume::endOf(record), record.time_origin->addSecs(5400));
}

// Nothing may be created for a missing file, and nothing may be written through a link.
TEST(LifetimeResume, AMissingOrLinkedDataFileIsNotWrittenTo) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Settings"));
    const QString recordPath = dir.filePath("Settings/OLED 7 Lifetime Run.json");
    const RunRecord record = lifetimeRecord(dir.path());
    writeBytes(dir.filePath(record.data_files[0]), kHeader);
    EXPECT_THROW(LifetimeResume::prepare(record, recordPath), FileNotFoundError);

    // A link in the save folder would lead the cut and the rows to another file.
    const QString target = dir.filePath("other.csv");
    // The "half" after the header is what the repair would cut off if it followed the link, so
    // finding it again afterwards proves the target was left alone.
    writeBytes(target, kHeader + "half");
    ASSERT_TRUE(QFile::link(target, dir.filePath(record.data_files[1])));
    EXPECT_THROW(LifetimeResume::prepare(record, recordPath), IOError);
    EXPECT_EQ(bytesOf(target), kHeader + "half");
}

// Follows one journal through the order a run uses: begin, the time origin with the first cycle,
// the row counts, and the end. After that come a name already taken and a run that has no place
// for its record.
TEST(LifetimeJournal, KeepsTheRecordAndItsPointerFromStartToEnd) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Settings"));
    RecordingSink sink;
    RunRecord record = lifetimeRecord(dir.path());
    const QString settingsFile = dir.filePath("Settings/OLED 7 Lifetime Settings (2).csv");
    // The journal gets full paths and the two files may be numbered differently. The record keeps
    // only the names, and they replace those that the record held before.
    const QStringList files{dir.filePath("OLED 7 Pixel 2 Lifetime (2).csv"),
                            dir.filePath("OLED 7 Pixel 5 Lifetime.csv")};
    std::unique_ptr<LifetimeJournal> journal = LifetimeJournal::begin(record, settingsFile, files, sink);
    EXPECT_TRUE(sink.lines.isEmpty()) << sink.lines.join('\n').toStdString();
    const QString path = dir.filePath("Settings/OLED 7 Lifetime Run (2).json");
    ASSERT_EQ(journal->path(), path);
    EXPECT_TRUE(journal->pointed());

    // Read while the journal is still open: the record must be on disk from the beginning, since a
    // run that breaks off has no chance to write it later.
    RunRecord written = RunRecord::read(path);
    EXPECT_EQ(written.end_reason, RunRecord::Running);
    EXPECT_EQ(written.data_files,
              (QStringList{"OLED 7 Pixel 2 Lifetime (2).csv", "OLED 7 Pixel 5 Lifetime.csv"}));
    EXPECT_FALSE(written.time_origin.has_value());

    // The pointer is held: nobody else can take it, and it is no orphan.
    QString reason;
    // The refusal holds inside one process too, as the journal and this claim are both in the
    // test's own. A refused claim returns null and fills in the reason.
    EXPECT_EQ(RunPointer::claim(record, path, &reason), nullptr);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(RunPointer::claimOrphans().empty());

    const QDateTime origin = QDateTime::currentDateTime().addSecs(-5);
    journal->fixTimeOrigin(origin, sink);
    journal->fixTimeOrigin(origin.addSecs(100), sink); // only the first cycle fixes it
    // Each call adds to the counts, one number for each file: {1, 1} and {1, 0} make {2, 1}. The
    // {3, 2} the record came with does not count, because begin starts from zero.
    journal->rowsWritten({1, 1});
    journal->rowsWritten({1, 0});
    journal->end(RunRecord::Stopped, std::nullopt, sink);
    written = RunRecord::read(path);
    EXPECT_EQ(written.end_reason, RunRecord::Stopped);
    ASSERT_TRUE(written.ended.has_value());
    EXPECT_EQ(written.cycles, (QList<int>{2, 1}));
    ASSERT_TRUE(written.time_origin.has_value());
    // The later call was 100 s off, so whole seconds are enough to show that the first origin was
    // kept.
    EXPECT_EQ(written.time_origin->toSecsSinceEpoch(), origin.toSecsSinceEpoch());

    // The pointer is gone with its lock: the record can be claimed again, and no pointer is left.
    EXPECT_TRUE(QDir(RunPointer::folder()).entryList({"*.json"}, QDir::Files).isEmpty());
    std::unique_ptr<RunPointer> again = RunPointer::claim(record, path, &reason);
    ASSERT_NE(again, nullptr);
    // Gives the test free again before the next journal begins, and leaves no pointer file in the
    // folder that is looked through for leftovers.
    again->remove();

    // A record name already taken is not overwritten.
    std::unique_ptr<LifetimeJournal> second = LifetimeJournal::begin(record, settingsFile, files, sink);
    // The settings file asks for "Run (2)", which the first journal has used. A number is then
    // added to that whole name, which gives "(2) (2)" and not "(3)".
    EXPECT_EQ(second->path(), dir.filePath("Settings/OLED 7 Lifetime Run (2) (2).json"));
    second->end(RunRecord::Finished, std::nullopt, sink);

    // Without a "Settings" folder there is nowhere for the record: said once, nothing written.
    RecordingSink lost;
    // An empty settings path stands for a missing folder. The journal is returned all the same, so
    // the caller need not test for null: the later calls go through without adding a second line
    // to the sink.
    std::unique_ptr<LifetimeJournal> nowhere = LifetimeJournal::begin(record, QString(), files, lost);
    EXPECT_TRUE(nowhere->path().isEmpty());
    EXPECT_FALSE(nowhere->pointed());
    nowhere->fixTimeOrigin(origin, lost);
    nowhere->end(RunRecord::Finished, std::nullopt, lost);
    ASSERT_EQ(lost.lines.size(), 1);
    EXPECT_TRUE(lost.lines[0].startsWith("red: Error saving run record.")) << lost.lines[0].toStdString();
    EXPECT_TRUE(lost.lines[0].contains("cannot be resumed")) << lost.lines[0].toStdString();
}

// The rows come back in batches, one batch read only once the previous one is handed over, and
// the read-back ends early when asked to.
TEST(LifetimeReadBack, HandsTheRowsOverABatchAtATimeInCycleOrder) {
    QTemporaryDir dir;
    const QStringList files{dir.filePath("a.csv"), dir.filePath("b.csv")};
    // The row number is also the row's time, so the order can be checked by counting. The second
    // file has half as many rows: cycles 0 to 9999 hold both pixels, and from 10000 on only pixel
    // 4 is left.
    constexpr int kRows = 20000;
    QByteArray a = kHeader;
    QByteArray b = kHeader;
    for (int i = 0; i < kRows; ++i) {
        const QByteArray row = QByteArray::number(i) + ".0,3.0,0.001,10.0,100.0,5.0,10.0,nan\r\n";
        a += row;
        if (i < kRows / 2)
            b += row;
    }
    writeBytes(files[0], a);
    writeBytes(files[1], b);

    RecordingSink sink;
    FileWriter writer(sink);
    const int batch = LifetimeReadBack::batchFor(2);
    // If one batch could take all the rows, the checks on batch sizes below would prove nothing.
    ASSERT_LT(batch, kRows);
    QList<int> sizes;
    int expected = 0;
    bool inOrder = true;
    // An empty text is what a good end reports, so "not yet" has to be something else to show that
    // the end has not come.
    QString ended = QStringLiteral("not yet");
    // The first callback takes a batch and returns whether to go on; the second is told of the
    // end. Both hold references to local variables, so each read-back has to end before the test
    // does.
    LifetimeReadBack::stream(
        writer, std::make_shared<LifetimeReadBack>(files, QList<int>{4, 7}),
        [&](const QList<CycleRecord>& cycles) {
            sizes << cycles.size();
            for (const CycleRecord& cycle : cycles) {
                // The count runs on across batches, so a cycle lost, doubled or out of place at a
                // batch's edge is noticed. Pixel 7 must be there up to cycle 9999 and gone from
                // 10000.
                inOrder = inOrder && cycle.at(4).at("time") == double(expected) &&
                          (expected < kRows / 2) == cycle.contains(7);
                ++expected;
            }
            return true;
        },
        [&](const QString& problem, bool) { ended = problem; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return ended != QStringLiteral("not yet"); }));
    EXPECT_EQ(ended, QString());
    EXPECT_EQ(expected, kRows);
    EXPECT_TRUE(inOrder);
    // No batch may be larger than the limit, so at least this many are needed to hand over all the
    // rows.
    EXPECT_GE(sizes.size(), kRows / batch);
    EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), batch);

    // Stopped after the first batch: nothing more is read.
    int batches = 0;
    ended = QStringLiteral("not yet");
    // The first call raises the counter to 1, and 1 < 1 is false, so it asks to stop at once. The
    // end must be reported in this case too, or the wait below would run out.
    LifetimeReadBack::stream(
        writer, std::make_shared<LifetimeReadBack>(files, QList<int>{4, 7}),
        [&](const QList<CycleRecord>&) { return ++batches < 1; },
        [&](const QString& problem, bool) { ended = problem; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return ended != QStringLiteral("not yet"); }));
    EXPECT_EQ(batches, 1);

    // A file gone meanwhile ends the read-back with its name.
    QFile::remove(files[1]);
    ended = QStringLiteral("not yet");
    LifetimeReadBack::stream(
        writer, std::make_shared<LifetimeReadBack>(files, QList<int>{4, 7}),
        [&](const QList<CycleRecord>&) { return true; },
        [&](const QString& problem, bool) { ended = problem; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return ended != QStringLiteral("not yet"); }));
    EXPECT_TRUE(ended.contains(QDir::toNativeSeparators(files[1]))) << ended.toStdString();

    // A line the run could not have written ends the read-back as a bad row, with its number, after
    // the rows before it are handed over.
    writeBytes(files[1], kHeader + "0,1,2,3,4,5,6,7\r\n" + "1,1,2,3,4,5,6,7\r\n" + "2,1,oops,3,4,5,6,7\r\n");
    ended = QStringLiteral("not yet");
    bool badRow = false;
    qint64 handed = 0;
    LifetimeReadBack::stream(
        writer, std::make_shared<LifetimeReadBack>(QStringList{files[1]}, QList<int>{7}),
        [&](const QList<CycleRecord>& cycles) {
            handed += cycles.size();
            return true;
        },
        [&](const QString& problem, bool bad) {
            // Set before the text, because the wait below watches the text and goes on as soon as
            // it changes.
            badRow = bad;
            ended = problem;
        });
    ASSERT_TRUE(TestSupport::waitFor([&] { return ended != QStringLiteral("not yet"); }));
    EXPECT_TRUE(badRow);
    EXPECT_EQ(ended, LifetimeReadBack::badRowText(files[1], 4));
    // The bad line must not come through as a cycle, so no more than the two rows before it can be
    // counted.
    EXPECT_LE(handed, 2);
}

// "Switch Off" at a system that nothing answers for: the test ends as interrupted, and its record
// says why the sequence did not go out, since the device may still be held.
TEST(LifetimeResume, ASwitchOffThatNothingAnsweredKeepsItsErrorInTheRecord) {
    // The simulator is started only to get an address that was really in use, then stopped, so
    // that nothing answers there any more.
    SimulatorFixture gone;
    if (!QFile::exists(SimulatorFixture::simulatorPath()))
        GTEST_SKIP() << "quarvel-sim not built";
    ASSERT_TRUE(gone.start()) << gone.lastError().toStdString();
    const QString address = gone.address();
    gone.stop();

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Settings"));
    const QString path = dir.filePath("Settings/OLED 7 Lifetime Run.json");
    RunRecord record = lifetimeRecord(dir.path());
    record.address = address;
    record.write(path);
    QString reason;
    // The test is claimed before the switch-off, which is handed the claim along with the record
    // and its path.
    std::shared_ptr<RunPointer> pointer = RunPointer::claim(record, path, &reason);
    ASSERT_NE(pointer, nullptr) << reason.toStdString();
    RecordingSink sink;
    // False means the sequence did not go out. The record is written even so, which is why it is
    // read from disk again below.
    EXPECT_FALSE(LifetimeResume::switchOff(record, path, pointer, sink));
    const RunRecord ended = RunRecord::read(path);
    EXPECT_EQ(ended.end_reason, RunRecord::Interrupted);
    ASSERT_TRUE(ended.error.has_value());
    EXPECT_FALSE(ended.error->isEmpty());
    // The user is shown the same error text that the record keeps.
    EXPECT_TRUE(sink.lines.join('\n').contains(*ended.error)) << sink.lines.join('\n').toStdString();
}

// A second claim of one test is refused whatever path it comes by, and names the holder; a record
// of an older version, without a run id, is known by its canonical path.
TEST(RunPointer, EveryPathToOneTestMeetsAtOneLock) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("real/Settings"));
    const QString path = dir.filePath("real/Settings/OLED 7 Lifetime Run.json");
    RunRecord record = lifetimeRecord(dir.filePath("real"));
    record.write(path);
    if (!QFile::link(dir.filePath("real"), dir.filePath("linked")))
        GTEST_SKIP() << "no symbolic links here";
    const QString linked = dir.filePath("linked/Settings/OLED 7 Lifetime Run.json");
    // This differs from the plain path only as text, so comparing the paths letter by letter would
    // miss that it is the same file.
    const QString dotted = dir.filePath("real/Settings/../Settings/OLED 7 Lifetime Run.json");

    // The round with the id has to come first, since the id is cleared for good in the second,
    // where only the path is left to recognise the test by.
    for (const bool withId : {true, false}) {
        if (!withId)
            record.run_id.clear();
        QString reason;
        std::unique_ptr<RunPointer> held = RunPointer::claim(record, path, &reason);
        ASSERT_NE(held, nullptr) << reason.toStdString();
        for (const QString& other : {linked, dotted, path}) {
            EXPECT_EQ(RunPointer::claim(record, other, &reason), nullptr) << other.toStdString();
            EXPECT_TRUE(reason.startsWith("Another Quarvel process")) << reason.toStdString();
            // The holder is the test's own process, so its own process number is the one to be
            // named.
            EXPECT_TRUE(reason.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
                << reason.toStdString();
            // The reason gives the path the holder claimed by, not the one this claim was tried
            // with.
            EXPECT_TRUE(reason.contains(QDir::toNativeSeparators(path))) << reason.toStdString();
        }
        held->remove();
    }

    // The id goes with the record: a copy of it elsewhere is the same test.
    record.run_id = QStringLiteral("5f0c7e1a-0000-4000-8000-000000000001");
    QDir().mkpath(dir.filePath("copy/Settings"));
    // Only the folder is made and no record is written there, so the refusal rests on the id and
    // not on the file.
    const QString copy = dir.filePath("copy/Settings/OLED 7 Lifetime Run.json");
    QString reason;
    std::unique_ptr<RunPointer> held = RunPointer::claim(record, path, &reason);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(RunPointer::claim(record, copy, &reason), nullptr);
    held->remove();
}

} // namespace
