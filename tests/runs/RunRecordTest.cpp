// Run records, the pointer to a lifetime test under way, and making an interrupted test's files
// ready to go on in.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/Errors.h"
#include "models/SettingsDefaults.h"
#include "runs/LifetimeJournal.h"
#include "runs/LifetimeResume.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "runs/RunRecord.h"
#include "util/FileFunctions.h"

namespace {

struct RecordingSink : MessageSink {
    void message(const QString& text) override { lines << "msg: " + text; }
    void failure(const QString& text) override { lines << "red: " + text; }
    QStringList lines;
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray kHeader = "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),"
                           "PE (lm/W)\r\n";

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
    record.cycles = QList<int>{3, 2};
    return record;
}

TEST(RunRecord, WritesEveryKeyAndReadsBackWhatItWrote) {
    QTemporaryDir dir;
    RunRecord record = lifetimeRecord(dir.path());
    record.board_number = 1234;
    record.riser_id = 70;
    record.resumed << QDateTime::currentDateTime();
    record.time_origin = QDateTime::currentDateTime().addMSecs(-1234);
    const QString path = dir.filePath("Settings/OLED 7 Lifetime Run.json");
    QDir().mkpath(dir.filePath("Settings"));
    record.write(path);

    const QJsonObject json = QJsonDocument::fromJson(bytesOf(path)).object();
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
    EXPECT_EQ(RunRecord::saveFolderOf(path), QDir(dir.path()).absolutePath());

    // A serial address, an IVL record: no lifetime keys.
    record.kind = RunRecord::Kind::Ivl;
    record.address = "/dev/pts/3";
    const QJsonObject ivl = record.toJson();
    EXPECT_EQ(ivl["transport"].toString(), "serial");
    EXPECT_FALSE(ivl.contains("resumed"));
    EXPECT_FALSE(ivl.contains("cycles"));
}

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
    };
    for (const Case& c : cases) {
        RunRecord record = good;
        c.change(record);
        EXPECT_NE(LifetimeResume::refusal(record), QString()) << c.what;
    }
}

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
    EXPECT_EQ(LifetimeResume::lastRowTime(record, recordPath), 60.5);

    const LifetimeResume::Files files = LifetimeResume::prepare(record, recordPath);
    EXPECT_EQ(bytesOf(file2), kHeader + row1 + row2);
    EXPECT_EQ(bytesOf(file5), kHeader);
    EXPECT_EQ(files.paths, (QStringList{file2, file5}));
    EXPECT_EQ(files.rows, (QList<int>{2, 0}));
    ASSERT_EQ(files.cycles.size(), 2);
    EXPECT_EQ(files.cycles[1].keys(), std::vector<int>{2});
    EXPECT_EQ(files.cycles[1].at(2).at("time"), 60.5);
    EXPECT_EQ(files.cycles[1].at(2).at("Current"), 0.002);
    EXPECT_TRUE(std::isinf(files.cycles[1].at(2).at("Power Efficiency")));
    EXPECT_EQ(LifetimeResume::lastRowTime(record, recordPath), std::optional<double>(60.5));
    EXPECT_EQ(LifetimeResume::rowCounts(record, recordPath), (QList<int>{2, 0}));

    // Whole files are left exactly as they are.
    const LifetimeResume::Files again = LifetimeResume::prepare(record, recordPath);
    EXPECT_EQ(bytesOf(file2), kHeader + row1 + row2);
    EXPECT_EQ(again.rows, files.rows);

    // The end is the files' time 0 plus the duration (1.5 h).
    record.time_origin = QDateTime::fromString("2026-05-01T10:00:00+02:00", Qt::ISODate);
    EXPECT_EQ(LifetimeResume::endOf(record), record.time_origin->addSecs(5400));
}

// A whole line that is not a row would put the cycles of the files out of step: the resume is
// refused, naming the line, and the file is left as it is.
TEST(LifetimeResume, ALineThatIsNotARowIsRefusedWithItsNumber) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Settings"));
    const QString recordPath = dir.filePath("Settings/OLED 7 Lifetime Run.json");
    const RunRecord record = lifetimeRecord(dir.path());
    const QByteArray bad = kHeader + "0.0,3.0,0.001,10.0,100.0,5.0,10.0,1.0\r\n" +
                           "60.5,3.0,oops,11.0,110.0,6.0,5.5,2.0\r\n" +
                           "121.0,3.0,0.002,11.0,110.0,6.0,5.5,2.0\r\n";
    writeBytes(dir.filePath(record.data_files[0]), bad);
    writeBytes(dir.filePath(record.data_files[1]), kHeader);
    try {
        LifetimeResume::prepare(record, recordPath);
        ADD_FAILURE() << "a line that is not a row was read back";
    } catch (const IOError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("line 3: the cell \"oops\" in column \"I (A)\""))
            << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(record.data_files[0])) << e.what();
    }
    EXPECT_EQ(bytesOf(dir.filePath(record.data_files[0])), bad);
}

TEST(LifetimeResume, AMissingOrLinkedDataFileIsNotWrittenTo) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Settings"));
    const QString recordPath = dir.filePath("Settings/OLED 7 Lifetime Run.json");
    const RunRecord record = lifetimeRecord(dir.path());
    writeBytes(dir.filePath(record.data_files[0]), kHeader);
    EXPECT_THROW(LifetimeResume::prepare(record, recordPath), FileNotFoundError);

    // A link in the save folder would lead the cut and the rows to another file.
    const QString target = dir.filePath("other.csv");
    writeBytes(target, kHeader + "half");
    ASSERT_TRUE(QFile::link(target, dir.filePath(record.data_files[1])));
    EXPECT_THROW(LifetimeResume::prepare(record, recordPath), IOError);
    EXPECT_EQ(bytesOf(target), kHeader + "half");
}

TEST(LifetimeJournal, KeepsTheRecordAndItsPointerFromStartToEnd) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Settings"));
    RecordingSink sink;
    RunRecord record = lifetimeRecord(dir.path());
    const QString settingsFile = dir.filePath("Settings/OLED 7 Lifetime Settings (2).csv");
    const QStringList files{dir.filePath("OLED 7 Pixel 2 Lifetime (2).csv"),
                            dir.filePath("OLED 7 Pixel 5 Lifetime.csv")};
    std::unique_ptr<LifetimeJournal> journal = LifetimeJournal::begin(record, settingsFile, files, sink);
    EXPECT_TRUE(sink.lines.isEmpty()) << sink.lines.join('\n').toStdString();
    const QString path = dir.filePath("Settings/OLED 7 Lifetime Run (2).json");
    ASSERT_EQ(journal->path(), path);
    EXPECT_TRUE(journal->pointed());

    RunRecord written = RunRecord::read(path);
    EXPECT_EQ(written.end_reason, RunRecord::Running);
    EXPECT_EQ(written.data_files,
              (QStringList{"OLED 7 Pixel 2 Lifetime (2).csv", "OLED 7 Pixel 5 Lifetime.csv"}));
    EXPECT_FALSE(written.time_origin.has_value());

    // The pointer is held: nobody else can take it, and it is no orphan.
    QString reason;
    EXPECT_EQ(RunPointer::claim(path, &reason), nullptr);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(RunPointer::claimOrphans().empty());

    const QDateTime origin = QDateTime::currentDateTime().addSecs(-5);
    journal->fixTimeOrigin(origin, sink);
    journal->fixTimeOrigin(origin.addSecs(100), sink); // only the first cycle fixes it
    journal->rowsWritten({1, 1});
    journal->rowsWritten({1, 0});
    journal->end(RunRecord::Stopped, std::nullopt, sink);
    written = RunRecord::read(path);
    EXPECT_EQ(written.end_reason, RunRecord::Stopped);
    ASSERT_TRUE(written.ended.has_value());
    EXPECT_EQ(written.cycles, (QList<int>{2, 1}));
    ASSERT_TRUE(written.time_origin.has_value());
    EXPECT_EQ(written.time_origin->toSecsSinceEpoch(), origin.toSecsSinceEpoch());

    // The pointer is gone with its lock: the record can be claimed again, and no pointer is left.
    EXPECT_TRUE(QDir(RunPointer::folder()).entryList({"*.json"}, QDir::Files).isEmpty());
    std::unique_ptr<RunPointer> again = RunPointer::claim(path, &reason);
    ASSERT_NE(again, nullptr);
    again->remove();

    // A record name already taken is not overwritten.
    std::unique_ptr<LifetimeJournal> second = LifetimeJournal::begin(record, settingsFile, files, sink);
    EXPECT_EQ(second->path(), dir.filePath("Settings/OLED 7 Lifetime Run (2) (2).json"));
    second->end(RunRecord::Finished, std::nullopt, sink);

    // Without a "Settings" folder there is nowhere for the record: said once, nothing written.
    RecordingSink lost;
    std::unique_ptr<LifetimeJournal> nowhere = LifetimeJournal::begin(record, QString(), files, lost);
    EXPECT_TRUE(nowhere->path().isEmpty());
    EXPECT_FALSE(nowhere->pointed());
    nowhere->fixTimeOrigin(origin, lost);
    nowhere->end(RunRecord::Finished, std::nullopt, lost);
    EXPECT_EQ(lost.lines, QStringList{"red: Error saving run record."});
}

} // namespace
