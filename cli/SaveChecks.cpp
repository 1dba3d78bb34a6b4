/*
 * Tries the names a sweep would be saved under before it runs, and finds another place for the
 * results when they need one. Beforehand, ivlTargets() gives the paths, which uncreatable() makes
 * and removes one by one. Afterwards, writeRecovery() goes through three parent folders until one
 * takes the data of every pixel, and recoveryText() gives the results as text instead. Nothing is
 * reserved between calls: a name that passed the check can still be taken before the save.
 */
#include "SaveChecks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "common/Errors.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"
#include "util/FilePathCheck.h"

namespace SaveChecks {

namespace {

// A missing key gives an empty text, the same as an empty field.
QString saveText(const SettingsDict& settings, const char* key) {
    const QString section = QStringLiteral("SAVE");
    const QString name = QString::fromLatin1(key);
    return settings.contains(section, name) ? SettingsDict::toText(settings.value(section, name)) : QString();
}

// A new folder under parent, named after the program and the time; empty when none can be made.
QString newRecoveryFolder(const QString& parent) {
    if (parent.isEmpty() || !QDir(parent).exists())
        return {};
    const QString base = QDir(parent).filePath(
        QStringLiteral("Zelvan Quarvel recovery %1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hhmmss"))));
    // mkdir() fails on a name that exists, so an older folder is never reused. A second recovery
    // within the same second gets " (2)" after its name, and so on up to " (99)"; after that the
    // parent counts as unusable.
    for (int i = 1; i < 100; ++i) {
        const QString folder = i == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(i);
        if (QDir().mkdir(folder))
            return folder;
    }
    return {};
}

// False means that a pixel's data could not be written; the folder may then be partly filled, and
// removing it is left to the caller.
bool writeInto(const QString& folder, const ResultsByPixel& results, const SettingsDict& settings) {
    try {
        for (const auto& [pixel, record] : results) {
            const QString path = QDir(folder).filePath(QStringLiteral("Pixel %1.csv").arg(pixel));
            FileFunctions::saveToCsv(DataFiles::ivlDataTable(record), path);
        }
    } catch (const QuarvelError&) {
        return false;
    }
    try {
        // The settings help to read the data but are no data themselves.
        FileFunctions::saveToCsv(DataFiles::ivlSettingsTable(settings),
                                 QDir(folder).filePath(QStringLiteral("IVL Settings.csv")));
    } catch (const QuarvelError&) {
    }
    return true;
}

} // namespace

QString labelProblem(const SettingsDict& settings, const QString& firstFileName) {
    const auto [valid, message] =
        FilePathCheck::validSaveCheck(saveText(settings, "directory"), firstFileName);
    return valid ? QString() : message;
}

QStringList ivlTargets(const SettingsDict& settings) {
    const QString directory = saveText(settings, "directory");
    const QString device = saveText(settings, "device");
    QStringList paths;
    for (int pixel : settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")))
        paths << FilePathCheck::checkExisting(
            QDir(directory).filePath(DataFiles::ivlDataFileName(device, pixel)));
    // The "Settings" folder is made only when the data are saved; until then its file's name is
    // tried in the save directory itself.
    const QString settingsFolder = DataFiles::settingsFolder(directory);
    const QString folder = QDir(settingsFolder).exists() ? settingsFolder : directory;
    paths << FilePathCheck::checkExisting(QDir(folder).filePath(DataFiles::ivlSettingsFileName(device)));
    return paths;
}

QString uncreatable(const QStringList& paths) {
    for (const QString& path : paths) {
        QFile file(path);
        // NewOnly makes open() fail when the file exists. Without it this trial would empty and
        // then remove a file that was there before.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("Cannot create the file %1 (%2).")
                .arg(QDir::toNativeSeparators(path), file.errorString());
        file.close();
        file.remove();
    }
    return {};
}

// A failed mkpath() is not reported here: newRecoveryFolder() then finds no such parent, and
// writeRecovery() goes on to the next one.
QString recoveryParent() {
    const QString folder = FileFunctions::profileFolder(QStringLiteral("Quarvel/Recovery"));
    QDir().mkpath(folder);
    return folder;
}

QString writeRecovery(const ResultsByPixel& results, const SettingsDict& settings) {
    // The user's own data folder first: many systems empty the temporary folder at every start.
    for (const QString& parent : {recoveryParent(), QDir::homePath(), QDir::tempPath()}) {
        const QString folder = newRecoveryFolder(parent);
        if (folder.isEmpty())
            continue;
        if (writeInto(folder, results, settings))
            return QDir::toNativeSeparators(folder);
        // The partly filled folder goes before the next parent is tried, so that the folder
        // returned is the one that holds all the pixels.
        QDir(folder).removeRecursively();
    }
    return {};
}

QByteArray recoveryText(const ResultsByPixel& results) {
    QByteArray text;
    for (const auto& [pixel, record] : results) {
        // On disk the file names tell the pixels apart; here a line such as "Pixel 3" before each
        // header does.
        text += "Pixel " + QByteArray::number(pixel) + "\r\n";
        text += FileFunctions::csvText(DataFiles::ivlDataHeader());
        text += FileFunctions::csvText(DataFiles::ivlDataColumns(record));
    }
    return text;
}

} // namespace SaveChecks
