/*
 * Turns a run's description into JSON and back, keeps it in a file, and derives the paths of the
 * record and its data files. begin() fills in what is known at the start; write() serialises with
 * toJson() and replaces the file in one step; read() parses the file and leaves the checking to
 * fromJson(). The two directions share key names and mirror each other helper by helper, so a
 * change to one side needs its counterpart. Malformed times, unknown kinds and pixels out of range
 * end in notARecord(), which throws, while many other absent fields read as empty or zero.
 */
#include "runs/RunRecord.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include "QuarvelVersion.h"
#include "common/Errors.h"
#include "common/UserAccount.h"
#include "models/LifetimeRules.h"
#include "models/SettingsDefaults.h"
#include "quellith/Device.h"
#include "util/DataFiles.h"
#include "util/DurableSync.h"

namespace {

// Written into each record and compared again by fromJson(), so changing this text makes existing
// records unreadable.
const QString kSoftwareName = QStringLiteral("Zelvan Quarvel");

// Used for writing and for recognising a kind, which keeps the two in step. A kind other than Ivl
// comes out as "lifetime", so a third one needs its own branch here and in fromJson().
QString kindText(RunRecord::Kind kind) {
    return kind == RunRecord::Kind::Ivl ? QStringLiteral("ivl") : QStringLiteral("lifetime");
}

// Being noreturn, it lets a caller go on after its check as if the value were good, and lets
// rulesOf() end in a catch block without a return value.
[[noreturn]] void notARecord(const QString& why) {
    throw ConversionError(QStringLiteral("This is not a run record of Zelvan Quarvel: %1.").arg(why));
}

// Only an unset value becomes null: an empty text that was set is stored as an empty string, and
// fromJson() reads it back as set.
QJsonValue orNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<int>& number) {
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

// A missing value reads as empty text and so fails like a malformed one; the key only serves the
// message. The format accepts times with and without milliseconds, and the record holds both
// sorts.
QDateTime timeOf(const QJsonValue& value, const char* key) {
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        notARecord(QStringLiteral("\"%1\" is not a time").arg(QLatin1String(key)));
    return time;
}

// Absent and null both mean "not set", as for the end of a run still going on. A value that is
// there but is no time still throws.
std::optional<QDateTime> optionalTime(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return timeOf(value, key);
}

// Does not throw: a value that is no JSON number, such as the text "5", counts as not set. A
// number with a fraction, such as 2.5, gives 0, because toInt() accepts whole numbers only.
std::optional<int> optionalInt(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return value.toInt();
}

// Settings are stored as a profile stores them: section -> key -> value text. The pixel rules are
// the record's "rules".
QJsonObject settingsJson(const SettingsDict& settings) {
    QJsonObject sections;
    for (const auto& [section, values] : settings) {
        if (section == SettingsDefaults::RULES)
            continue;
        QJsonObject keys;
        for (const auto& [key, value] : values)
            keys.insert(key, SettingsDict::toText(value));
        sections.insert(section, keys);
    }
    return sections;
}

// A value text back to the type its key has in a tab's dictionary; keys the program does not know
// stay texts.
SettingValue valueOf(const QString& section, const QString& key, const QString& text) {
    // The stored text does not tell its type, so the type of the key's initial value in the
    // defaults table decides it. For an integer key "12" becomes 12, while "1.5" or an empty text
    // clears ok and the record is refused.
    std::optional<SettingValue> like;
    for (const SettingsDefaults::Entry& entry : SettingsDefaults::entries(section))
        if (entry.key == key)
            like = entry.initial;
    bool ok = true;
    SettingValue value = text;
    if (like && std::holds_alternative<int>(*like))
        value = text.toInt(&ok);
    else if (like && std::holds_alternative<double>(*like))
        value = text.toDouble(&ok);
    else if (like && std::holds_alternative<QList<int>>(*like))
        value = SettingsDict::pixelListFromText(text);
    if (!ok)
        notARecord(QStringLiteral("the setting [%1] %2 = %3 is not a number").arg(section, key, text));
    return value;
}

SettingsDict settingsOf(const QJsonObject& sections) {
    SettingsDict settings;
    // The section order of the tab's dictionary, not JSON's alphabetical one.
    QStringList order = SettingsDefaults::lifetimeSections();
    // The lifetime sections come first, then the characterisation sections not listed yet. One
    // order serves both kinds of run, since sections the record lacks are skipped below.
    for (const QString& section : SettingsDefaults::characterisationSections())
        if (!order.contains(section))
            order << section;
    // Sections in neither list go last instead of being dropped, so a record with unfamiliar
    // sections keeps their values.
    for (const QString& section : sections.keys())
        if (!order.contains(section))
            order << section;
    for (const QString& section : order) {
        if (!sections.contains(section))
            continue;
        const QJsonObject keys = sections.value(section).toObject();
        // The keys are ordered like the sections: those of the defaults table first, in its order,
        // then the rest. If the table lists b before a and the record holds a, b and x, they are
        // set as b, a, x.
        QStringList keyOrder;
        for (const SettingsDefaults::Entry& entry : SettingsDefaults::entries(section))
            if (keys.contains(entry.key))
                keyOrder << entry.key;
        for (const QString& key : keys.keys())
            if (!keyOrder.contains(key))
                keyOrder << key;
        // Values are expected as JSON strings, the way settingsJson() writes them. A bare JSON
        // number reads as empty text, which an integer or floating-point key then rejects.
        for (const QString& key : keyOrder)
            settings.set(section, key, valueOf(section, key, keys.value(key).toString()));
    }
    return settings;
}

// The rules as the settings hold them; a run refuses a stop level it does not know before it starts.
QJsonObject rulesJson(const SettingsDict& settings) {
    // A rule missing from the settings is recorded with its absent value, so the record states
    // both rules explicitly. A key asked for here must have an absent value of type int, or
    // std::get throws.
    const auto value = [&settings](const QString& key) {
        return settings.contains(SettingsDefaults::RULES, key)
                   ? settings.integer(SettingsDefaults::RULES, key)
                   : std::get<int>(*SettingsDefaults::absentValue(SettingsDefaults::RULES, key));
    };
    return QJsonObject{{QStringLiteral("switch_out"), value(QStringLiteral("switch_out")) != 0},
                       {QStringLiteral("stop_at"), value(QStringLiteral("stop_at"))}};
}

// A lifetime record without rules, or with null ones, reads as rules switched off. Rules that are
// present must be complete: one missing or mistyped member refuses the record.
LifetimeRules rulesOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return LifetimeRules::off();
    const QJsonObject object = value.toObject();
    const QJsonValue switchOut = object.value(QStringLiteral("switch_out"));
    const QJsonValue stopAt = object.value(QStringLiteral("stop_at"));
    if (!value.isObject() || !switchOut.isBool() || !stopAt.isDouble())
        notARecord(QStringLiteral("its \"rules\" are not a switch_out and a stop_at"));
    // The two values go through a settings dictionary so that LifetimeRules::of() applies the same
    // checks as to a tab's settings. Its SettingsError is turned into notARecord()'s error, which
    // gives callers of fromJson() one kind of failure for bad content.
    SettingsDict settings;
    settings.set(SettingsDefaults::RULES, QStringLiteral("switch_out"), switchOut.toBool() ? 1 : 0);
    settings.set(SettingsDefaults::RULES, QStringLiteral("stop_at"), stopAt.toInt());
    try {
        return LifetimeRules::of(settings);
    } catch (const SettingsError& e) {
        notARecord(QString::fromUtf8(e.what()));
    }
}

// Leaves out whether the pixel was switched out: toJson() expresses that by the array it puts the
// entry in, and eventOf() gets it back as a parameter.
QJsonObject eventJson(const PixelEvent& event) {
    return QJsonObject{{QStringLiteral("pixel"), event.pixel},
                       {QStringLiteral("reason"), event.reason},
                       {QStringLiteral("time_s"), event.time},
                       {QStringLiteral("at"), RunRecord::timeText(event.at)}};
}

PixelEvent eventOf(const QJsonValue& value, bool switchedOut) {
    const QJsonObject object = value.toObject();
    PixelEvent event;
    event.pixel = object.value(QStringLiteral("pixel")).toInt();
    event.reason = object.value(QStringLiteral("reason")).toString();
    event.switched_out = switchedOut;
    event.time = object.value(QStringLiteral("time_s")).toDouble();
    event.at = timeOf(object.value(QStringLiteral("at")), "at");
    // A missing or non-numeric pixel has become 0 by now and fails the lower limit. A missing
    // time_s is not caught: it reads as 0.
    if (event.pixel < 1 || event.pixel > SettingsDict::MAX_PIXEL || event.reason.isEmpty())
        notARecord(QStringLiteral("a pixel entry names no pixel from 1 to 12 and reason"));
    return event;
}

const QString kSaturated = QStringLiteral("saturated");
const QString kNoCurrent = QStringLiteral("no_current");

// Where a warning's point lies: its voltage in a sweep, its time in a lifetime test.
QString warningPositionKey(RunRecord::Kind kind) {
    // The key depends on the kind of run, so a reader has to know the record's kind before it can
    // read the warnings.
    return kind == RunRecord::Kind::Ivl ? QStringLiteral("voltage") : QStringLiteral("time_s");
}

// Splits the warnings into two arrays by kind. In a sweep, pixel 3 saturated at 4.5 becomes an
// entry with pixel 3 and voltage 4.5 under "saturated"; an entry under "no_current" holds the
// pixel alone. Both arrays are written even when empty.
void insertReadingWarnings(QJsonObject& object, RunRecord::Kind kind, const ReadingWarnings& warnings) {
    QJsonArray saturated;
    QJsonArray noCurrent;
    for (const ReadingWarning& warning : warnings) {
        if (warning.kind == ReadingWarning::Kind::Saturated)
            saturated.append(QJsonObject{{QStringLiteral("pixel"), warning.pixel},
                                         {warningPositionKey(kind), warning.at}});
        else
            noCurrent.append(QJsonObject{{QStringLiteral("pixel"), warning.pixel}});
    }
    object.insert(kSaturated, saturated);
    object.insert(kNoCurrent, noCurrent);
}

// The record keeps where and what, not the line that told it.
ReadingWarnings readingWarningsOf(const QJsonObject& object, RunRecord::Kind kind) {
    ReadingWarnings warnings;
    const auto read = [&](const QString& key, ReadingWarning::Kind warningKind) {
        for (const QJsonValue& value : object.value(key).toArray()) {
            const QJsonObject entry = value.toObject();
            ReadingWarning warning;
            warning.pixel = entry.value(QStringLiteral("pixel")).toInt();
            warning.kind = warningKind;
            // Entries under "no_current" carry no position, so theirs comes back as 0 whatever it
            // was before writing.
            warning.at = entry.value(warningPositionKey(kind)).toDouble();
            if (warning.pixel < 1 || warning.pixel > SettingsDict::MAX_PIXEL)
                notARecord(QStringLiteral("a \"%1\" entry names no pixel from 1 to 12").arg(key));
            warnings << warning;
        }
    };
    // Saturated warnings are read first, so a list that mixed the two kinds comes back grouped by
    // kind, not in its earlier order.
    read(kSaturated, ReadingWarning::Kind::Saturated);
    read(kNoCurrent, ReadingWarning::Kind::NoCurrent);
    return warnings;
}

} // namespace

// Keeps the first warning for each pair of pixel and kind, and returns whether the list grew. With
// pixel 3 saturated at 4.0 on record, the same at 4.5 is dropped, but "no current" for pixel 3 is
// added.
bool RunRecord::addReadingWarnings(const ReadingWarnings& warnings) {
    bool added = false;
    for (const ReadingWarning& warning : warnings) {
        // Searches the list as it grows, so a repeat within the same batch is dropped too.
        const bool known = std::any_of(reading_warnings.begin(), reading_warnings.end(),
                                       [&warning](const ReadingWarning& kept) {
                                           return kept.pixel == warning.pixel && kept.kind == warning.kind;
                                       });
        if (known)
            continue;
        reading_warnings << warning;
        added = true;
    }
    return added;
}

// Follows the order of pixel_events and does not remove repeats. Together with openPixels() it
// covers each event exactly once.
QList<int> RunRecord::switchedOutPixels() const {
    QList<int> pixels;
    for (const PixelEvent& event : pixel_events)
        if (event.switched_out)
            pixels << event.pixel;
    return pixels;
}

QList<int> RunRecord::openPixels() const {
    QList<int> pixels;
    for (const PixelEvent& event : pixel_events)
        if (!event.switched_out)
            pixels << event.pixel;
    return pixels;
}

RunRecord RunRecord::begin(Kind kind, const QString& program, const SettingsDict& settings) {
    RunRecord record;
    record.kind = kind;
    // RunPointer derives its lock file from this id, so it must be new for each run: two tests
    // sharing one would shut each other out.
    record.run_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.program = program;
    record.version = QStringLiteral(QUARVEL_VERSION_TEXT);
    record.started = QDateTime::currentDateTime();
    record.address = settings.contains(QStringLiteral("SYSTEM"), QStringLiteral("address"))
                         ? settings.text(QStringLiteral("SYSTEM"), QStringLiteral("address"))
                         : QString();
    record.host = QSysInfo::machineHostName();
    record.user = UserAccount::name();
    record.settings = settings;
    return record;
}

// Worked out from the address on each call. The "transport" in the JSON is for readers of the
// file; fromJson() ignores it, so it cannot contradict the address.
QString RunRecord::transport() const {
    return quellith::isSerialAddress(address) ? QStringLiteral("serial") : QStringLiteral("network");
}

QString RunRecord::device() const {
    const QString save = QStringLiteral("SAVE");
    const QString key = QStringLiteral("device");
    return settings.contains(save, key) ? SettingsDict::toText(settings.value(save, key)) : QString();
}

// Whole seconds only: 14:03:07.250 two hours ahead of UTC becomes 14:03:07+02:00. A time read back
// can therefore lie up to a second before the one in memory.
QString RunRecord::timeText(const QDateTime& time) {
    // With its offset, so that the record reads the same in any other time zone.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject RunRecord::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("software"), QJsonObject{{QStringLiteral("name"), kSoftwareName},
                                                          {QStringLiteral("version"), version},
                                                          {QStringLiteral("program"), program}});
    object.insert(QStringLiteral("kind"), kindText(kind));
    // Left out when empty, which fromJson() reads back as an empty id; RunPointer then identifies
    // the test by the record's path.
    if (!run_id.isEmpty())
        object.insert(QStringLiteral("run_id"), run_id);
    object.insert(QStringLiteral("started"), timeText(started));
    object.insert(QStringLiteral("ended"), ended ? QJsonValue(timeText(*ended)) : QJsonValue());
    object.insert(QStringLiteral("end_reason"), end_reason);
    object.insert(QStringLiteral("error"), orNull(error));
    object.insert(QStringLiteral("address"), address);
    object.insert(QStringLiteral("transport"), transport());
    object.insert(QStringLiteral("board_number"), orNull(board_number));
    object.insert(QStringLiteral("riser_id"), orNull(riser_id));
    object.insert(QStringLiteral("host"), host);
    object.insert(QStringLiteral("user"), user);
    object.insert(QStringLiteral("settings"), settingsJson(settings));
    object.insert(QStringLiteral("data_files"), QJsonArray::fromStringList(data_files));
    insertReadingWarnings(object, kind, reading_warnings);
    if (kind == Kind::Lifetime) {
        QJsonArray resumes;
        for (const QDateTime& time : resumed)
            resumes.append(timeText(time));
        object.insert(QStringLiteral("resumed"), resumes);
        QJsonArray offsets;
        for (double offset : resume_offsets)
            offsets.append(offset);
        object.insert(QStringLiteral("resume_offsets"), offsets);
        QJsonObject rows;
        // data_files and cycles run in parallel, but cycles may be shorter: with two files and the
        // single count 120, the second file is written with 0. The counts are keyed by file name,
        // so the names must differ.
        for (int i = 0; i < data_files.size(); ++i)
            rows.insert(data_files[i], i < cycles.size() ? cycles[i] : 0);
        object.insert(QStringLiteral("cycles"), rows);
        object.insert(QStringLiteral("rules"), rulesJson(settings));
        QJsonArray switchedOut;
        QJsonArray open;
        // One list of events becomes two arrays. fromJson() appends the switched-out ones first,
        // so the order between the two groups is not kept.
        for (const PixelEvent& event : pixel_events)
            (event.switched_out ? switchedOut : open).append(eventJson(event));
        object.insert(QStringLiteral("switched_out"), switchedOut);
        object.insert(QStringLiteral("open"), open);
        // Milliseconds: a resumed run counts its time from here.
        object.insert(
            QStringLiteral("time_origin"),
            time_origin
                ? QJsonValue(
                      time_origin->toOffsetFromUtc(time_origin->offsetFromUtc()).toString(Qt::ISODateWithMs))
                : QJsonValue());
    }
    return object;
}

RunRecord RunRecord::fromJson(const QJsonObject& object) {
    RunRecord record;
    const QJsonObject software = object.value(QStringLiteral("software")).toObject();
    // Checked first, so that some other program's JSON file is refused for what it is and not for
    // the first field it happens to lack.
    if (software.value(QStringLiteral("name")).toString() != kSoftwareName)
        notARecord(QStringLiteral("it names no software of ours"));
    record.version = software.value(QStringLiteral("version")).toString();
    record.program = software.value(QStringLiteral("program")).toString();
    const QString kind = object.value(QStringLiteral("kind")).toString();
    if (kind == kindText(Kind::Ivl))
        record.kind = Kind::Ivl;
    else if (kind == kindText(Kind::Lifetime))
        record.kind = Kind::Lifetime;
    else
        notARecord(QStringLiteral("its kind \"%1\" is neither \"ivl\" nor \"lifetime\"").arg(kind));
    record.run_id = object.value(QStringLiteral("run_id")).toString();
    record.started = timeOf(object.value(QStringLiteral("started")), "started");
    record.ended = optionalTime(object, "ended");
    record.end_reason = object.value(QStringLiteral("end_reason")).toString();
    // A new end reason has to be added to this list as well, or records that carry it can be
    // written but no longer read.
    if (!QStringList{Running, Finished, Stopped, Failed, Interrupted}.contains(record.end_reason))
        notARecord(QStringLiteral("its end reason \"%1\" is unknown").arg(record.end_reason));
    if (const QJsonValue error = object.value(QStringLiteral("error")); error.isString())
        record.error = error.toString();
    record.address = object.value(QStringLiteral("address")).toString();
    record.board_number = optionalInt(object, "board_number");
    record.riser_id = optionalInt(object, "riser_id");
    record.host = object.value(QStringLiteral("host")).toString();
    record.user = object.value(QStringLiteral("user")).toString();
    record.settings = settingsOf(object.value(QStringLiteral("settings")).toObject());
    for (const QJsonValue& file : object.value(QStringLiteral("data_files")).toArray())
        record.data_files << file.toString();
    // Needs record.kind, set above, to choose between voltage and time as the position.
    record.reading_warnings = readingWarningsOf(object, record.kind);
    for (const QJsonValue& time : object.value(QStringLiteral("resumed")).toArray())
        record.resumed << timeOf(time, "resumed");
    for (const QJsonValue& offset : object.value(QStringLiteral("resume_offsets")).toArray())
        record.resume_offsets << offset.toDouble();
    const QJsonObject rows = object.value(QStringLiteral("cycles")).toObject();
    // Walks data_files, not the JSON object, whose keys are sorted, so that each count lands at
    // its file's index. Afterwards both lists have the same length, with 0 for a file without a
    // count.
    for (const QString& file : record.data_files)
        record.cycles << rows.value(file).toInt();
    record.time_origin = optionalTime(object, "time_origin");
    if (record.kind == Kind::Lifetime) {
        // settingsJson() leaves the rules section out, so it is put back here. This has to follow
        // the assignment of record.settings above, which would otherwise overwrite it.
        record.settings.setSection(SettingsDefaults::RULES,
                                   rulesOf(object.value(QStringLiteral("rules"))).section());
        for (const QJsonValue& event : object.value(QStringLiteral("switched_out")).toArray())
            record.pixel_events << eventOf(event, true);
        for (const QJsonValue& event : object.value(QStringLiteral("open")).toArray())
            record.pixel_events << eventOf(event, false);
    }
    return record;
}

// QSaveFile collects the bytes in a temporary file and renames it over the target on commit. Until
// then an earlier record stays whole, so a crash or a full disk in the middle of writing does not
// cost it.
void RunRecord::write(const QString& path) const {
    const QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    // The order matters: commit() is reached only after the full length was accepted, so a short
    // write cannot replace the record.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw IOError(QStringLiteral("The run record %1 could not be written: %2").arg(path, reason));
    }
    // The new name must survive a power cut as well as the bytes behind it.
    QString reason;
    DurableSync::syncDirectory(QFileInfo(path).absolutePath(), &reason);
}

RunRecord RunRecord::read(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw FileNotFoundError(QStringLiteral("The run record %1 does not exist.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(
            QStringLiteral("The run record %1 could not be read: %2").arg(path, file.errorString()));
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    // Covers an empty file and broken JSON as well as valid JSON whose top level is an array; in
    // the last case the parser's text in the brackets reports no error.
    if (!document.isObject())
        notARecord(QStringLiteral("%1 holds no JSON object (%2)").arg(path, parsed.errorString()));
    return fromJson(document.object());
}

// Gives the record the same number as its settings file. If the plain name for device D were "D
// Settings.csv", then "D Settings (3).csv" would leave " (3)" after the plain stem, and a sweep's
// record would be "D IVL Run (3).json". A file name that does not start with the plain stem yields
// no number.
QString RunRecord::pathBeside(const QString& settingsFile, Kind kind, const QString& device) {
    const QString plain = kind == Kind::Ivl ? DataFiles::ivlSettingsFileName(device)
                                            : DataFiles::lifetimeSettingsFileName(device);
    const QString plainStem = plain.left(plain.size() - int(qstrlen(".csv")));
    const QFileInfo info(settingsFile);
    QString stem = info.fileName();
    // Cuts four characters without looking at them, so the caller must pass a name that ends in
    // .csv.
    stem.chop(int(qstrlen(".csv")));
    // What follows the plain stem is the numbering, " (3)" or nothing.
    const QString number = stem.startsWith(plainStem) ? stem.mid(plainStem.size()) : QString();
    const QString name = device +
                         (kind == Kind::Ivl ? QStringLiteral(" IVL Run") : QStringLiteral(" Lifetime Run")) +
                         number + QStringLiteral(".json");
    return QDir(info.path()).filePath(name);
}

// Goes up one level from the record's own folder: for S/T/run.json the result is S. The names in
// data_files are relative to that folder.
QString RunRecord::saveFolderOf(const QString& recordPath) {
    QDir folder = QFileInfo(recordPath).absoluteDir();
    folder.cdUp();
    return folder.absolutePath();
}

// Resolves against where the record lies now, so a save folder moved as a whole still finds its
// files. The result matches data_files index by index, and whether the files exist is not checked.
QStringList RunRecord::dataFilePaths(const QString& recordPath) const {
    const QDir folder(saveFolderOf(recordPath));
    QStringList paths;
    for (const QString& file : data_files)
        paths << folder.filePath(file);
    return paths;
}
