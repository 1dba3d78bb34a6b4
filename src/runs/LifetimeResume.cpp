#include "runs/LifetimeResume.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "analysis/LifetimeDataFile.h"
#include "common/Errors.h"
#include "common/SafeOpen.h"
#include "models/LifeMeasurement.h"
#include "runs/LifetimeJournal.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "util/DataFiles.h"
#include "util/DurableSync.h"

namespace LifetimeResume {

namespace {

// Whether `name` is one the run creates for the pixel: "{device} Pixel {n} Lifetime.csv", or that
// name numbered "... ({i}).csv" with i from 2, as a fresh path numbers it.
bool runsOwnName(const QString& name, const QString& device, int pixel) {
    const QString plain = DataFiles::lifetimeDataFileName(device, pixel);
    if (name == plain)
        return true;
    const QString suffix = QStringLiteral(".csv");
    const QString stem = plain.left(plain.size() - suffix.size());
    const QString opening = stem + QStringLiteral(" (");
    const QString closing = QStringLiteral(")") + suffix;
    if (!name.startsWith(opening) || !name.endsWith(closing) ||
        name.size() <= opening.size() + closing.size())
        return false;
    const QString number = name.mid(opening.size(), name.size() - opening.size() - closing.size());
    bool ok = false;
    const qint64 i = number.toLongLong(&ok);
    return ok && i >= 2 && number == QString::number(i);
}

// A data file the record may lead the rows to: a regular file of its own (no link) that starts with
// the lifetime header, or holds the start of it (a start cut off while the header was written).
void checkDataFile(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    if (SafeOpen::isLink(path))
        throw IOError(QStringLiteral("The data file %1 is a link; a resumed test writes only to its own "
                                     "files. Nothing was changed.")
                          .arg(shown));
    const QFileInfo info(path);
    if (!info.exists())
        throw FileNotFoundError(
            QStringLiteral("The data file %1 is missing, so the test cannot go on in it.").arg(shown));
    if (!info.isFile())
        throw IOError(QStringLiteral("The data file %1 is not a file. Nothing was changed.").arg(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(
            QStringLiteral("The data file %1 could not be read: %2").arg(shown, file.errorString()));
    const QByteArray header = FileFunctions::csvText(DataFiles::lifetimeDataHeader());
    const QByteArray start = file.read(header.size());
    if (!header.startsWith(start) || (start.size() < header.size() && !file.atEnd()))
        throw IOError(QStringLiteral("The file %1 does not start with the lifetime header, so it is not "
                                     "this test's data file. Nothing was changed.")
                          .arg(shown));
}

} // namespace

QString refusal(const RunRecord& record) {
    if (record.kind != RunRecord::Kind::Lifetime)
        return QStringLiteral("This is the record of an I-V-L characterisation; only a lifetime test can be "
                              "resumed.");
    // Running: its process is gone. Interrupted: it ended cut off (its link lost past the
    // reconnection limit, or switched off instead of resumed), its files whole.
    if (record.end_reason != RunRecord::Running && record.end_reason != RunRecord::Interrupted)
        return QStringLiteral("This lifetime test was not cut off: it ended as \"%1\".")
            .arg(record.end_reason);
    const QList<int> pixels =
        record.settings.contains(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"))
            ? record.settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"))
            : QList<int>();
    if (pixels.size() != record.data_files.size())
        return QStringLiteral("The record's pixels and data files do not match.");
    // A record lies in a save folder others may write to: it is trusted only as far as the run
    // would have written it, so its file names can lead the rows nowhere but into the run's own
    // files in that folder.
    for (int i = 0; i < pixels.size(); ++i)
        if (!runsOwnName(record.data_files[i], record.device(), pixels[i]))
            return QStringLiteral("The record names the data file \"%1\", which is not a name this test "
                                  "creates for pixel %2 of \"%3\". Nothing was changed.")
                .arg(record.data_files[i])
                .arg(pixels[i])
                .arg(record.device());
    return {};
}

QDateTime originOf(const RunRecord& record) {
    return record.time_origin ? *record.time_origin : record.started;
}

QDateTime endOf(const RunRecord& record) {
    const double hours = record.settings.real(QStringLiteral("LIFETIME"), QStringLiteral("duration"));
    return originOf(record).addMSecs(qint64(std::llround(hours * 3600.0 * 1000.0)));
}

Restart restartAt(const RunRecord& record, const QDateTime& now, std::optional<double> lastRow) {
    Restart restart;
    restart.at = std::chrono::steady_clock::now();
    restart.clock_offset = double(originOf(record).msecsTo(now)) / 1000.0;
    restart.last_row = std::max(0.0, lastRow.value_or(0.0));
    restart.offset = std::max(restart.clock_offset, restart.last_row);
    return restart;
}

bool endPassed(const RunRecord& record, const Restart& restart) {
    return restart.offset >=
           record.settings.real(QStringLiteral("LIFETIME"), QStringLiteral("duration")) * 3600.0;
}

QString clockBehindText(const Restart& restart) {
    return QStringLiteral("The computer's clock puts this resume %1 s before the last row written (%2 s "
                          "into the test); the test's time goes on from that row, so its rows stay in "
                          "order. Check the computer's clock.")
        .arg(restart.last_row - restart.clock_offset, 0, 'f', 1)
        .arg(restart.last_row, 0, 'f', 1);
}

void checkFiles(const RunRecord& record, const QString& recordPath) {
    if (const QString why = refusal(record); !why.isEmpty())
        throw IOError(why);
    // The record must lie in the "Settings" folder of its save folder, as the run wrote it: a linked
    // folder in its place leads somewhere another user decides.
    const QString folder = QFileInfo(recordPath).absolutePath();
    if (SafeOpen::isLink(recordPath) || SafeOpen::isLink(folder) ||
        QFileInfo(folder).fileName() != DataFiles::settingsFolderName())
        throw IOError(QStringLiteral("The record %1 is not a file in the \"Settings\" folder of its save "
                                     "folder (a link, or another folder). Nothing was changed.")
                          .arg(QDir::toNativeSeparators(recordPath)));
    for (const QString& path : record.dataFilePaths(recordPath))
        checkDataFile(path);
}

Files prepare(const RunRecord& record, const QString& recordPath) {
    // Every file is checked before any is touched: a refused resume changes nothing.
    checkFiles(record, recordPath);
    Files files;
    files.paths = record.dataFilePaths(recordPath);
    for (const QString& path : files.paths) {
        LifetimeDataFile::cutToWholeRows(path);
        files.rows << LifetimeDataFile::countRows(path);
        if (const std::optional<double> time = LifetimeDataFile::lastTime(path))
            files.last = files.last ? std::max(*files.last, *time) : *time;
    }
    files.cycles = files.rows.isEmpty() ? 0 : *std::max_element(files.rows.begin(), files.rows.end());
    return files;
}

std::optional<double> lastRowTime(const RunRecord& record, const QString& recordPath) {
    std::optional<double> last;
    for (const QString& path : record.dataFilePaths(recordPath))
        if (const std::optional<double> time = LifetimeDataFile::lastTime(path))
            last = last ? std::max(*last, *time) : *time;
    return last;
}

QList<int> rowCounts(const RunRecord& record, const QString& recordPath) {
    QList<int> counts;
    for (const QString& path : record.dataFilePaths(recordPath))
        counts << LifetimeDataFile::countRows(path);
    return counts;
}

namespace {

// The sequence and what happened, told to the sink: the failure's text, empty when it went out.
QString sendSwitchOff(const QString& address, MessageSink& sink) {
    const QString failure = LifeMeasurement::switchOffSystem(address);
    if (failure.isEmpty())
        sink.message(switchedOffText(address));
    else
        sink.failure(switchOffFailedText(address, failure));
    return failure;
}

} // namespace

bool switchOffSystem(const QString& address, MessageSink& sink) {
    return sendSwitchOff(address, sink).isEmpty();
}

bool switchOff(const RunRecord& record, const QString& recordPath, std::shared_ptr<RunPointer> pointer,
               MessageSink& sink) {
    const QString failure = sendSwitchOff(record.address, sink);
    // Ended either way: the question is not asked again for a system nobody can reach.
    // The record keeps why the sequence did not go out: the system may still hold the device.
    LifetimeJournal::adopt(record, recordPath, std::move(pointer), rowCounts(record, recordPath))
        ->end(RunRecord::Interrupted, failure.isEmpty() ? std::nullopt : std::optional<QString>(failure),
              sink);
    return failure.isEmpty();
}

QString readingBackText() {
    return QStringLiteral("Reading back the rows already in the test's data files");
}

QString resumedText() {
    return QStringLiteral("Measurement resumed");
}

QString switchedOffText(const QString& address) {
    return QStringLiteral("Switch-off sequence sent to the system at %1.").arg(address);
}

QString switchOffFailedText(const QString& address, const QString& failure) {
    return QStringLiteral("The switch-off sequence did not reach the system at %1: %2 Check the system and "
                          "switch its output off by hand.")
        .arg(address, failure);
}

QString resumeFailedText(const QString& problem) {
    return QStringLiteral(
               "The lifetime test could not be resumed: %1 Its system is switched off, and the test "
               "stays interrupted: mend or restore its data files and resume it again, or end it "
               "with \"Switch Off\" (quarvel-cli switch-off).")
        .arg(problem);
}

QString unreachableText(const QString& address, const QString& cause, const QString& whatToDo) {
    return QStringLiteral("The lifetime test was not resumed: the system at %1 does not answer. %2 The test, "
                          "its record and its data files are as they were. %3")
        .arg(address, cause, whatToDo);
}

QString unreachableInWindow() {
    return QStringLiteral("Start the system, then choose Resume again (File > Resume Interrupted Test...), "
                          "or choose Switch Off.");
}

QString unreachableInRunner(const QString& recordPath, const QString& address) {
    return QStringLiteral("Start the system, then run quarvel-cli lifetime --resume \"%1\" again, or switch "
                          "it off with quarvel-cli switch-off --address %2.")
        .arg(recordPath, address);
}

QString endPassedText(const QDateTime& end) {
    return QStringLiteral("The lifetime test's end (%1) has passed: nothing is left to measure, and its "
                          "system is switched off.")
        .arg(end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace LifetimeResume
