#pragma once

#include <QString>

#include "common/Records.h"
#include "common/SettingsDict.h"
#include "util/FileFunctions.h"

// Names, headers and rows of the four kinds of CSV file the measurement tabs write: the IVL data
// file per pixel, the IVL settings file, the lifetime data file per pixel and the lifetime settings
// file. The presenters and the headless runner share them, so both write the same files.
namespace DataFiles {

// File names (no folder). The device label is used as typed; an empty one gives " Pixel 1.csv".
QString ivlDataFileName(const QString& device, int pixel);
QString ivlSettingsFileName(const QString& device);
QString lifetimeDataFileName(const QString& device, int pixel);
QString lifetimeSettingsFileName(const QString& device);

// The "Settings" subfolder of a save directory, and its name alone.
QString settingsFolder(const QString& directory);
QString settingsFolderName();
// Creates the "Settings" subfolder (one level only), or accepts the one there; false, with the
// reason for the user, when it cannot be made or what is there is a link or not a folder. Two runs
// making it at the same moment both succeed.
bool ensureSettingsFolder(const QString& directory, QString* reason = nullptr);

// IVL data file: the header row as seven one-cell columns, then the pixel's seven value columns.
CsvTable ivlDataHeader();
// Missing keys count as empty lists; columns of unequal length are refused by the writer.
CsvTable ivlDataColumns(const PixelRecord& record);

// Lifetime data file: the header row (eight one-cell columns), then one row per cycle.
CsvTable lifetimeDataHeader();
CsvTable lifetimeDataRow(const PointRecord& record); // throws SettingsError for a missing quantity

// Settings files: two columns (names, values), twelve rows for IVL and nine for lifetime. Throws
// SettingsError when the dictionary lacks a value the file needs.
CsvTable ivlSettingsTable(const SettingsDict& settings);
CsvTable lifetimeSettingsTable(const SettingsDict& settings);

// Result of preparing a fresh path for a file: numbered when the plain name is taken, then checked.
struct FreshPath {
    QString path;
    bool valid = false;
    QString message; // the check's message when not valid
    QString plain;   // folder joined with the file name, before numbering
};
// Folder joined with the file name, numbered (checkExisting) and then checked (validFullPathCheck).
// The name is first checked on its own with the folder (validSaveCheck), so that a forbidden
// character in a device label is reported as such and never turns into a path of other folders.
FreshPath freshPath(const QString& directory, const QString& fileName);

// Creates the file of a valid fresh path with the table (saveToCsv: exclusively, never through a
// link). When another run or program took the name between the choice and the creation, the next
// free number is taken instead, so two runs never share a file. Returns the path written; throws
// IOError as saveToCsv does.
QString saveFresh(const FreshPath& target, const CsvTable& table);

// The IVL data file's whole content: the header row, then the pixel's seven value columns.
CsvTable ivlDataTable(const PixelRecord& record);

} // namespace DataFiles
