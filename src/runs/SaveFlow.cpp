/*
 * Writes the data, settings and record files of both kinds of run and reports failures through the
 * sink. A save goes in a fixed order: the data files, then the settings file, then the run record,
 * whose path is derived from the numbered path of the settings file. A data file that cannot be
 * written ends the save with false and leaves the files written before it in place, while a
 * settings or record failure is only reported. Both tabs share writeSettingsFile and
 * writeSavedRecord, and differ in the file names, tables and texts they pass in.
 */
#include "runs/SaveFlow.h"

#include <QDir>
#include <QFileInfo>
#include <QVector>

#include "common/Errors.h"
#include "common/Logger.h"
#include "runs/LifetimeJournal.h"
#include "runs/MessageSink.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"
#include "util/FilePathCheck.h"

namespace SaveFlow {

namespace {

// An absent entry gives an empty text instead of an error, so callers need only one test for a
// missing field.
QString saveText(const SettingsDict& settings, const char* key) {
    const QString section = QStringLiteral("SAVE");
    const QString name = QString::fromLatin1(key);
    if (!settings.contains(section, name))
        return {};
    return SettingsDict::toText(settings.value(section, name));
}

// The settings file of either tab; the two tabs word their failures slightly differently.
struct SettingsFileTexts {
    // The first two texts carry no punctuation, because writeSettingsFile puts a colon and the
    // reason after them. The text in writeFailed ends with its own full stop, since the reason
    // follows it as a separate sentence.
    QString folderFailed;
    QString valueMissing;
    QString writeFailed;
    QString consequence; // what follows from a settings file that is not written
};

// Built on first use, so it does not depend on the order in which static objects of other files
// are set up.
const Logger& log() {
    static const Logger logger(QStringLiteral("presenters.SaveFlow"));
    return logger;
}

// The failure in red with its reason and what follows from it; the log keeps the reason too.
void fileFailure(MessageSink& sink, const QString& text, const QString& reason, const QString& consequence) {
    log().error(QStringLiteral("%1 %2").arg(text, reason));
    // The three texts go into one arg() call, so a "%1" inside a path or reason stays as it is.
    // Without a consequence the pattern leaves a space at the end, which trimmed() removes.
    sink.failure(QStringLiteral("%1 %2 %3").arg(text, reason, consequence).trimmed());
}

// `written` gets the settings file's numbered path once it is known (the next number when another run
// took that name meanwhile), whether or not the file could
// then be written: the run record goes beside it.
bool writeSettingsFile(const SettingsDict& saveSettings, const SettingsDict& values, const QString& fileName,
                       CsvTable (*table)(const SettingsDict&), const SettingsFileTexts& texts,
                       MessageSink& sink, QString* written) {
    const QString directory = saveText(saveSettings, "directory");
    QString reason;
    // A folder failure returns before `written` is set. The caller's string then stays empty, and
    // that is how saveIvlData and saveLifetimeRows know that there is no place for a run record.
    if (!DataFiles::ensureSettingsFolder(directory, &reason)) {
        fileFailure(sink, texts.folderFailed + QLatin1Char(':'), reason, texts.consequence);
        return false;
    }
    const DataFiles::FreshPath target = DataFiles::freshPath(DataFiles::settingsFolder(directory), fileName);
    if (written)
        *written = target.path;
    if (!target.valid) {
        log().error(QStringLiteral("%1: %2").arg(target.path, target.message));
        sink.failure(target.message);
        return false;
    }
    CsvTable rows;
    // The whole table is built before anything is written, so a missing setting leaves no partly
    // filled file behind.
    try {
        rows = table(values);
    } catch (const SettingsError& e) {
        fileFailure(sink, texts.valueMissing + QLatin1Char(':'), QString::fromUtf8(e.what()),
                    texts.consequence);
        return false;
    }
    try {
        // The path that saveFresh returns is the one really used and may differ from target.path,
        // so it replaces the value handed out above.
        const QString path = DataFiles::saveFresh(target, rows);
        if (written)
            *written = path;
    } catch (const IOError& e) {
        fileFailure(sink, texts.writeFailed, QString::fromUtf8(e.what()) + QLatin1Char('.'),
                    texts.consequence);
        return false;
    }
    return true;
}

// The record of a save of data after their run: the run as it went, the SAVE section and the data
// files of this save, beside the settings file and numbered with it. A failure is reported and does
// not count as lost data.
void writeSavedRecord(RunRecord record, const SettingsDict& saveSettings, const QStringList& dataFiles,
                      const QString& settingsFile, MessageSink& sink) {
    // The run may have been made with another folder or label than this save. If the save settings
    // have no SAVE section, the record keeps the one from its run.
    if (saveSettings.contains(QStringLiteral("SAVE")))
        record.settings.setSection(QStringLiteral("SAVE"), saveSettings.section(QStringLiteral("SAVE")));
    // The run's own list is dropped, as these are the files of this save. Only bare names are
    // kept, because data_files are relative to the save folder. The record came in by value, so
    // the caller's copy does not change.
    record.data_files.clear();
    for (const QString& file : dataFiles)
        record.data_files << QFileInfo(file).fileName();
    // A record left at that name by someone else is not replaced.
    const QString path = FilePathCheck::checkExisting(
        RunRecord::pathBeside(settingsFile, record.kind, saveText(saveSettings, "device")));
    try {
        record.write(path);
    } catch (const IOError& e) {
        fileFailure(sink, LifetimeJournal::recordFailed(), QString::fromUtf8(e.what()) + QLatin1Char('.'),
                    QStringLiteral("The data and settings files are saved."));
    }
}

} // namespace

// The case where both are missing is tested first, since either single test would also match it
// and name only one field. An empty answer means that the save may go on.
QString checkSaveFields(const SettingsDict& settings) {
    const bool noDirectory = saveText(settings, "directory").isEmpty();
    const bool noDevice = saveText(settings, "device").isEmpty();
    if (noDirectory && noDevice)
        return QStringLiteral("No save directory or device label entered");
    if (noDirectory)
        return QStringLiteral("No save directory entered");
    if (noDevice)
        return QStringLiteral("No device label entered");
    return {};
}

// Takes folder and label from `saveSettings` and the described values from `runSettings`, so a
// label edited after the run changes the file names but not the measured settings.
bool saveIvlData(const ResultsByPixel& results, const SettingsDict& saveSettings,
                 const SettingsDict& runSettings, MessageSink& sink, const std::function<void()>& saved,
                 const RunRecord* runRecord) {
    if (results.empty()) {
        sink.failure(noDataText());
        return false;
    }
    const QString directory = saveText(saveSettings, "directory");
    const QString device = saveText(saveSettings, "device");
    QStringList dataFiles;
    for (const auto& [pixel, record] : results) {
        const DataFiles::FreshPath target =
            DataFiles::freshPath(directory, DataFiles::ivlDataFileName(device, pixel));
        if (!target.valid) {
            sink.failure(target.message);
            return false;
        }
        // With four pixels and a failure at the third, the first two files stay, and neither the
        // settings file, the record nor the `saved` callback is reached.
        try {
            dataFiles << DataFiles::saveFresh(target, DataFiles::ivlDataTable(record));
        } catch (const IOError& e) {
            fileFailure(sink, QStringLiteral("Error saving data."),
                        QString::fromUtf8(e.what()) + QLatin1Char('.'), QString());
            return false;
        }
    }
    QString settingsFile;
    // The result is ignored on purpose: the measured data are already on disk, so a settings
    // failure must not turn the save into a failed one. Whether a record can follow is read from
    // settingsFile instead.
    saveIvlSettings(saveSettings, runSettings, sink, &settingsFile);
    if (runRecord && !settingsFile.isEmpty())
        writeIvlRecord(*runRecord, saveSettings, dataFiles, settingsFile, sink);
    if (saved)
        saved();
    sink.message(QStringLiteral("Data saved to %1").arg(directory));
    return true;
}

// The device label for the file name comes from `saveSettings`, the rows of the table from
// `runSettings`.
bool saveIvlSettings(const SettingsDict& saveSettings, const SettingsDict& runSettings, MessageSink& sink,
                     QString* settingsFile) {
    return writeSettingsFile(
        saveSettings, runSettings, DataFiles::ivlSettingsFileName(saveText(saveSettings, "device")),
        &DataFiles::ivlSettingsTable,
        {QStringLiteral("Error saving settings"), QStringLiteral("Error saving settings"),
         QStringLiteral("Error saving settings."),
         QStringLiteral("The data files are saved without a settings file and run record.")},
        sink, settingsFile);
}

// The file name follows the record's own kind, which is not set here, so the caller must hand over
// a record begun as an IVL run.
void writeIvlRecord(RunRecord record, const SettingsDict& saveSettings, const QStringList& dataFiles,
                    const QString& settingsFile, MessageSink& sink) {
    writeSavedRecord(std::move(record), saveSettings, dataFiles, settingsFile, sink);
}

namespace {

// What follows from a lifetime file that cannot be written, when the files are those of a test about
// to start or the rows of a test that only showed them.
struct LifetimeConsequences {
    QString dataFile;
    QString settingsFile;
};

// The two texts match what createLifetimeFilesFor does: a data file failure leaves `ok` false, a
// settings failure does not.
const LifetimeConsequences& startConsequences() {
    static const LifetimeConsequences texts{
        QStringLiteral("The measurement does not start."),
        QStringLiteral("The measurement goes on without a settings file and run record, so it cannot be "
                       "resumed after a crash.")};
    return texts;
}

const LifetimeConsequences& shownRowsConsequences() {
    static const LifetimeConsequences texts{
        QStringLiteral("The rows are not saved; they are kept for another \"Save Data\"."),
        QStringLiteral("The data files are saved without a settings file.")};
    return texts;
}

// The same settings serve as save target and as content, so their SAVE section must already name
// the folder and label wanted. saveLifetimeRows merges that section in before it gets here.
bool writeLifetimeSettings(const SettingsDict& settings, MessageSink& sink, QString* settingsFile,
                           const QString& consequence) {
    return writeSettingsFile(
        settings, settings, DataFiles::lifetimeSettingsFileName(saveText(settings, "device")),
        &DataFiles::lifetimeSettingsTable,
        {QStringLiteral("Error saving settings"), QStringLiteral("Error saving measurement settings"),
         QStringLiteral("Error saving measurement settings."), consequence},
        sink, settingsFile);
}

// Sets `ok` to false first, so each early return counts as a refusal. Callers must test `ok` and
// not the list, because an empty pixel list gives no files and still ends with `ok` true.
QStringList createLifetimeFilesFor(const SettingsDict& settings, MessageSink& sink, bool* ok,
                                   QString* settingsFile, const LifetimeConsequences& consequences) {
    *ok = false;
    if (const QString problem = checkSaveFields(settings); !problem.isEmpty()) {
        sink.failure(problem);
        return {};
    }
    const QString directory = saveText(settings, "directory");
    const QString device = saveText(settings, "device");
    QStringList files;
    // The files are created in pixel-list order, so files[i] belongs to pixel_list[i].
    // saveLifetimeRows relies on this to find the file of a pixel.
    for (int pixel : settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"))) {
        const DataFiles::FreshPath target =
            DataFiles::freshPath(directory, DataFiles::lifetimeDataFileName(device, pixel));
        if (!target.valid) {
            sink.failure(target.message);
            return {};
        }
        try {
            // Only the header is written here; the rows are appended later.
            files << DataFiles::saveFresh(target, DataFiles::lifetimeDataHeader());
        } catch (const IOError& e) {
            fileFailure(sink, QStringLiteral("Error saving data."),
                        QString::fromUtf8(e.what()) + QLatin1Char('.'), consequences.dataFile);
            return {};
        }
    }
    // A failure is reported inside and does not stop the start, so the result is not used.
    writeLifetimeSettings(settings, sink, settingsFile, consequences.settingsFile);
    *ok = true;
    return files;
}

} // namespace

QStringList createLifetimeFiles(const SettingsDict& settings, MessageSink& sink, bool* ok,
                                QString* settingsFile) {
    return createLifetimeFilesFor(settings, sink, ok, settingsFile, startConsequences());
}

// Writes the settings file alone, with no data files, and words a failure as at the start of a
// test.
bool saveLifetimeSettings(const SettingsDict& settings, MessageSink& sink, QString* settingsFile) {
    return writeLifetimeSettings(settings, sink, settingsFile, startConsequences().settingsFile);
}

bool saveLifetimeRows(const QList<CycleRecord>& cycles, const SettingsDict& saveSettings,
                      const SettingsDict& runSettings, MessageSink& sink, const RunRecord* runRecord) {
    if (cycles.isEmpty()) {
        sink.failure(noDataText());
        return false;
    }
    // The run's settings describe the rows; only where they go is taken from the panel now.
    SettingsDict settings = runSettings;
    // Works on a copy, so the caller's run settings keep their own SAVE section.
    settings.setSection(QStringLiteral("SAVE"), saveSettings.section(QStringLiteral("SAVE")));
    bool ok = false;
    QString settingsFile;
    const QStringList files =
        createLifetimeFilesFor(settings, sink, &ok, &settingsFile, shownRowsConsequences());
    if (!ok)
        return false;
    // Each file's rows in one append, in cycle order: one sync per file, not one per row.
    const QList<int> pixels = settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"));
    // One buffer and one counter per file, both with the same index as `files`.
    QVector<QByteArray> rows(files.size());
    QList<int> counted = QVector<int>(files.size(), 0).toList();
    for (const CycleRecord& cycle : cycles)
        for (const auto& [pixel, point] : cycle) {
            // With the pixel list 2, 5, 7, pixel 5 gives index 1 and so the second file. Pixel 4
            // gives -1 and throws, which leaves this function as an exception before a single row
            // is appended, though the header files exist by then.
            const int file = int(pixels.indexOf(pixel));
            if (file < 0 || file >= files.size())
                throw SettingsError(
                    QStringLiteral("Pixel %1 was measured but is not in the pixel list.").arg(pixel));
            rows[file] += FileFunctions::csvText(DataFiles::lifetimeDataRow(point));
            ++counted[file];
        }
    for (int file = 0; file < files.size(); ++file) {
        // A failure here leaves the rows already appended to earlier files, and no record is
        // written for this save.
        try {
            FileFunctions::appendCsvText(rows[file], files[file]);
        } catch (const IOError& e) {
            fileFailure(sink, QStringLiteral("Error saving data."),
                        QString::fromUtf8(e.what()) + QLatin1Char('.'), shownRowsConsequences().dataFile);
            return false;
        }
    }
    if (runRecord && !settingsFile.isEmpty()) {
        RunRecord record = *runRecord;
        // The counts replace those of the run so that they match data_files entry by entry. Three
        // cycles in which the second pixel is absent from the last one give 3 and 2.
        record.cycles = counted;
        writeSavedRecord(std::move(record), settings, files, settingsFile, sink);
    }
    sink.message(QStringLiteral("Data saved to %1").arg(saveText(settings, "directory")));
    return true;
}

} // namespace SaveFlow
