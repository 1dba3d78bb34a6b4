/*
 * Writes measured data, and the settings that belong to them, into the save directory and reports
 * failed writes on the console. A sweep is saved in one go by saveIvlData(). A lifetime test is
 * saved as it runs: createLifetimeFiles() makes a file with a header for each selected pixel, then
 * appendLifetimeCycle() adds a row to each for every cycle. The two are tied together by position
 * alone, so the list of files has to be passed on in unchanged order. A settings file that cannot
 * be written does not make the saving of data fail.
 */
#include "SaveFlow.h"

#include <QDir>

#include "Console.h"
#include "common/Errors.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"

namespace SaveFlow {

namespace {

// A missing key reads as an empty field, which checkSaveFields() then reports as not entered.
QString saveText(const SettingsDict& settings, const char* key) {
    const QString section = QStringLiteral("SAVE");
    const QString name = QString::fromLatin1(key);
    if (!settings.contains(section, name))
        return {};
    return SettingsDict::toText(settings.value(section, name));
}

// The settings file of either tab; the two tabs word their failures slightly differently.
struct SettingsFileTexts {
    QString folderFailed;
    QString valueMissing;
    QString writeFailed;
};

// Both tabs share these steps; the file name, the function that builds the rows and the texts are
// what differs. False means that the failure has already been printed.
bool writeSettingsFile(const SettingsDict& settings, const QString& fileName,
                       CsvTable (*table)(const SettingsDict&), const SettingsFileTexts& texts,
                       Console& console) {
    const QString directory = saveText(settings, "directory");
    if (!DataFiles::ensureSettingsFolder(directory)) {
        console.failure(texts.folderFailed);
        return false;
    }
    const DataFiles::FreshPath target = DataFiles::freshPath(DataFiles::settingsFolder(directory), fileName);
    if (!target.valid) {
        console.failure(target.message);
        return false;
    }
    // The rows are built before the file is written, so a missing setting leaves no half-written
    // file behind.
    CsvTable rows;
    try {
        rows = table(settings);
    } catch (const SettingsError&) {
        console.failure(texts.valueMissing);
        return false;
    }
    try {
        FileFunctions::saveToCsv(rows, target.path);
    } catch (const IOError&) {
        console.failure(texts.writeFailed);
        return false;
    }
    return true;
}

} // namespace

QString checkSaveFields(const SettingsDict& settings) {
    // Both fields are looked at before either is reported, so that a user who left out both is
    // told so in one message.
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

bool saveIvlData(const ResultsByPixel& results, const SettingsDict& settings, Console& console) {
    if (results.empty()) {
        console.failure(QStringLiteral("No data to save."));
        return false;
    }
    const QString directory = saveText(settings, "directory");
    const QString device = saveText(settings, "device");
    // Stops at the first pixel that fails and leaves the files already written. With pixels 1, 2
    // and 4 and a failure at 2, the file of pixel 1 stays and pixel 4 is not tried.
    for (const auto& [pixel, record] : results) {
        const DataFiles::FreshPath target =
            DataFiles::freshPath(directory, DataFiles::ivlDataFileName(device, pixel));
        if (!target.valid) {
            console.failure(target.message);
            return false;
        }
        try {
            FileFunctions::saveToCsv(DataFiles::ivlDataHeader(), target.path);
            FileFunctions::appendToCsv(DataFiles::ivlDataColumns(record), target.path);
        } catch (const IOError&) {
            console.failure(QStringLiteral("Error saving data."));
            return false;
        }
    }
    // The result is not used: a failure has been printed by then, and the measured data are
    // already in their files.
    saveIvlSettings(settings, console);
    console.message(QStringLiteral("Data saved to %1").arg(directory));
    return true;
}

bool saveIvlSettings(const SettingsDict& settings, Console& console) {
    return writeSettingsFile(
        settings, DataFiles::ivlSettingsFileName(saveText(settings, "device")), &DataFiles::ivlSettingsTable,
        {QStringLiteral("Error saving settings"), QStringLiteral("Error saving settings"),
         QStringLiteral("Error saving settings.")},
        console);
}

// `ok` must not be null. It tells a failure from an empty pixel list, as both return an empty
// list: it is true only when every pixel got its file. After a failure the files made so far stay
// on the disk.
QStringList createLifetimeFiles(const SettingsDict& settings, Console& console, bool* ok) {
    *ok = false;
    if (const QString problem = checkSaveFields(settings); !problem.isEmpty()) {
        console.failure(problem);
        return {};
    }
    const QString directory = saveText(settings, "directory");
    const QString device = saveText(settings, "device");
    QStringList files;
    for (int pixel : settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"))) {
        const DataFiles::FreshPath target =
            DataFiles::freshPath(directory, DataFiles::lifetimeDataFileName(device, pixel));
        if (!target.valid) {
            console.failure(target.message);
            return {};
        }
        try {
            FileFunctions::saveToCsv(DataFiles::lifetimeDataHeader(), target.path);
        } catch (const IOError&) {
            console.failure(QStringLiteral("Error saving data."));
            return {};
        }
        // Added in the order of pixel_list, on which appendLifetimeCycle() relies.
        files << target.path;
    }
    writeSettingsFile(
        settings, DataFiles::lifetimeSettingsFileName(device), &DataFiles::lifetimeSettingsTable,
        {QStringLiteral("Error saving settings"), QStringLiteral("Error saving measurement settings"),
         QStringLiteral("Error saving measurement settings.")},
        console);
    *ok = true;
    return files;
}

// Returns how many rows could not be written, 0 when all were; one failure does not keep the other
// pixels from being saved. The cycle must hold a point for every file, in the same order: with
// files for pixels 2, 5 and 7, its second point goes to the file of pixel 5, whatever pixel it
// belongs to.
int appendLifetimeCycle(const CycleRecord& cycle, const QStringList& files, Console& console) {
    int failed = 0;
    int index = 0;
    for (const auto& [pixel, point] : cycle) {
        Q_UNUSED(pixel);
        // Counted on before anything can fail, so that a row that is not written does not shift
        // the later ones into the wrong files.
        const int i = index++;
        // A point beyond the last file has nowhere to go and counts as a failed row.
        if (i >= files.size()) {
            console.failure(QStringLiteral("Error saving data."));
            ++failed;
            continue;
        }
        try {
            FileFunctions::appendToCsv(DataFiles::lifetimeDataRow(point), files.at(i));
        } catch (const QuarvelError&) {
            console.failure(QStringLiteral("Error saving data."));
            ++failed;
        }
    }
    return failed;
}

} // namespace SaveFlow
