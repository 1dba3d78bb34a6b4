#pragma once

#include <variant>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "common/Errors.h"
#include "common/SettingsDict.h"
#include "util/IniStore.h"

// A refusal by the system (permissions, a read-only or immutable folder) when a file is removed;
// the presenters word it differently from other I/O failures.
QUARVEL_ERROR_KIND(PermissionError, IOError);
// A new file's name was taken by the time it was to be created (another run, another program).
QUARVEL_ERROR_KIND(FileExistsError, IOError);

// One cell of a CSV table: whole numbers in decimal, reals in the shared number form, texts quoted
// where needed.
using CsvCell = std::variant<int, double, QString>;
using CsvColumn = QVector<CsvCell>;
// A table is a list of columns of equal length; row i holds the i-th cell of every column.
using CsvTable = QVector<CsvColumn>;

namespace FileFunctions {

// ---- CSV writers -------------------------------------------------------------------------------

// The CSV text of a table: comma-separated cells, CR LF after every row. Throws
// std::invalid_argument when the columns differ in length.
QByteArray csvText(const CsvTable& table);

// Creates the file, which must not exist yet, and writes the table; the bytes are on disk when it
// returns. Exclusive creation, never through a link, so that two runs choosing the same name, or a
// link planted in a shared save folder, cannot make it write into someone else's file. Throws
// FileExistsError when something is at the path already, IOError when the file cannot be created,
// written or synced (a file that was created stays behind).
void saveToCsv(const CsvTable& table, const QString& path);

// Appends the table to the existing file (one created by saveToCsv), never through a link. The rows
// are synced to the disk before it returns, so a crash or power cut after the call cannot lose them.
// On failure the file is cut back to its previous length (no half row stays behind) and IOError is
// thrown. A missing file is a failure: rows never start a second file without its header.
void appendToCsv(const CsvTable& table, const QString& path);
// The same for rows already in their CSV text form (csvText), written in one go.
void appendCsvText(const QByteArray& rows, const QString& path);

// ---- Settings profiles -------------------------------------------------------------------------

// Profile paths of the two tabs: the software name and the tab folder.
inline QString ivlProfilePath() {
    return QStringLiteral("Quarvel/I-V Characterisation");
}
inline QString lifetimeProfilePath() {
    return QStringLiteral("Quarvel/Lifetime");
}
inline QString lastUsedProfile() {
    return QStringLiteral("Last Used");
}

// The user's local application-data folder: LOCALAPPDATA, else the generic data location.
QString localAppDataFolder();
// Full folder of a tab's profiles: <local app data>/Zelvan/<profile path>.
QString profileFolder(const QString& profilePath);
QString profileFile(const QString& profilePath, const QString& name);

// Writes "<name>.ini", creating the folder first. Failures go to the console and the log and are
// otherwise ignored: the call returns and the profile is not stored. Returns whether it was stored.
bool writeConfigFile(const QString& profilePath, const QString& name, const SettingsDict& settings);

// Reads "<name>.ini". Throws FileNotFoundError when it does not exist; a file that exists but cannot
// be read gives a profile without sections.
IniStore::Profile readConfigFile(const QString& profilePath, const QString& name);
// The same for a profile given by its full file path (the headless runner's --profile).
IniStore::Profile readIniFile(const QString& filePath);
// The same readings, keeping the lines they skipped and the line of every key.
IniStore::Reading readConfigReading(const QString& profilePath, const QString& name);
IniStore::Reading readIniReading(const QString& filePath);

// Names of the folder's "*.ini" entries without the extension, sorted by name ignoring case (the
// order Windows lists a folder in); empty when the folder does not exist.
QStringList getConfigList(const QString& profilePath);

// Deletes "<name>.ini" (the confirmation dialog belongs to the caller). Throws FileNotFoundError
// when it does not exist, PermissionError when the system refuses, IOError on other failures.
void removeConfigFile(const QString& profilePath, const QString& name);

} // namespace FileFunctions
