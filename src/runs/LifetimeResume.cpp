#include "runs/LifetimeResume.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>

#include "analysis/DataFileError.h"
#include "analysis/LifetimeDataFile.h"
#include "common/Errors.h"
#include "models/LifeMeasurement.h"
#include "runs/LifetimeJournal.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "util/DataFiles.h"
#include "util/FilePathCheck.h"

namespace LifetimeResume {

namespace {

void checkDataFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        throw IOError(
            QStringLiteral("The data file %1 is a link; a resumed test writes only to its own files.")
                .arg(path));
    if (!info.isFile())
        throw FileNotFoundError(
            QStringLiteral("The data file %1 is missing, so the test cannot go on in it.").arg(path));
}

// The whole rows of a file back, as lifetime point records. A line that is not a row refuses the
// resume, with its number: the cycles of the files would be out of step without it.
QList<PointRecord> readRows(const QString& path) {
    DataFile file;
    try {
        file = LifetimeDataFile::read(path);
    } catch (const DataFileError& e) {
        throw IOError(QStringLiteral("The data file %1 cannot be read back, %2 Mend or remove that line.")
                          .arg(path, e.where()));
    }
    QList<PointRecord> rows;
    const int count = file.rows();
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        PointRecord point;
        for (const auto& [key, column] : file.record)
            point.insert(key, column[r]);
        rows << point;
    }
    return rows;
}

} // namespace

QString refusal(const RunRecord& record) {
    if (record.kind != RunRecord::Kind::Lifetime)
        return QStringLiteral("This is the record of an I-V-L characterisation; only a lifetime test can be "
                              "resumed.");
    if (record.end_reason != RunRecord::Running)
        return QStringLiteral("This lifetime test was not cut off: it ended as \"%1\".")
            .arg(record.end_reason);
    for (const QString& name : record.data_files) {
        // A record lies in a save folder others may write to: its file names must not lead the rows
        // anywhere but into that folder.
        const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                           std::none_of(name.begin(), name.end(), [](QChar c) {
                               return FilePathCheck::forbiddenCharacters().contains(c);
                           });
        if (!plain)
            return QStringLiteral("The record names a data file outside its save folder (%1).").arg(name);
    }
    const int pixels =
        record.settings.contains(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"))
            ? record.settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")).size()
            : -1;
    if (pixels != record.data_files.size())
        return QStringLiteral("The record's pixels and data files do not match.");
    return {};
}

QDateTime originOf(const RunRecord& record) {
    return record.time_origin ? *record.time_origin : record.started;
}

QDateTime endOf(const RunRecord& record) {
    const double hours = record.settings.real(QStringLiteral("LIFETIME"), QStringLiteral("duration"));
    return originOf(record).addMSecs(qint64(std::llround(hours * 3600.0 * 1000.0)));
}

Files prepare(const RunRecord& record, const QString& recordPath) {
    Files files;
    files.paths = record.dataFilePaths(recordPath);
    const QList<int> pixels = record.settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"));
    QList<QList<PointRecord>> rows;
    for (const QString& path : files.paths) {
        checkDataFile(path);
        LifetimeDataFile::cutToWholeRows(path);
        rows << readRows(path);
        files.rows << rows.last().size();
    }
    const int most = rows.isEmpty() ? 0 : *std::max_element(files.rows.begin(), files.rows.end());
    for (int k = 0; k < most; ++k) {
        CycleRecord cycle;
        for (int i = 0; i < rows.size() && i < pixels.size(); ++i)
            if (k < rows[i].size())
                cycle.insert(pixels[i], rows[i][k]);
        files.cycles << cycle;
    }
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
        counts << LifetimeDataFile::wholeRows(path);
    return counts;
}

bool switchOff(const RunRecord& record, const QString& recordPath, std::shared_ptr<RunPointer> pointer,
               MessageSink& sink) {
    const QString failure = LifeMeasurement::switchOffSystem(record.address);
    if (failure.isEmpty())
        sink.message(switchedOffText(record.address));
    else
        sink.failure(switchOffFailedText(record.address, failure));
    // Ended either way: the question is not asked again for a system nobody can reach.
    LifetimeJournal::adopt(record, recordPath, std::move(pointer), rowCounts(record, recordPath))
        ->end(RunRecord::Interrupted, std::nullopt, sink);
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

QString endPassedText(const QDateTime& end) {
    return QStringLiteral("The lifetime test's end (%1) has passed: nothing is left to measure, and its "
                          "system is switched off.")
        .arg(end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace LifetimeResume
