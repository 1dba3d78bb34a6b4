/*
 * Writes measurement tables as CSV and keeps settings profiles as INI files. Both CSV paths turn
 * the table into bytes with csvText and pass them to writeDurably, which syncs them or cuts the
 * file back and throws; they differ in how the file is opened and in the length to restore.
 * Profile calls build their path through profileFolder and profileFile, so reading, writing,
 * listing and deleting agree on one place. CSV errors reach the caller as exceptions, while a
 * profile that cannot be stored is only logged and reported as false.
 */
#include "FileFunctions.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "common/Logger.h"
#include "common/SafeOpen.h"
#include "common/TextForm.h"
#include "util/DurableSync.h"

namespace FileFunctions {

namespace {

// Built on first use, so it does not depend on the order in which static objects are constructed.
const Logger& log() {
    static const Logger logger(QStringLiteral("FileFunctions"));
    return logger;
}

// Profile-store failures are not shown in the tab; they go to the console and the log.
void reportToConsole(const QString& message) {
    qWarning("%s", qUtf8Printable(message));
    log().warning(message);
}

// Only texts are ever quoted, and inner quotes are doubled: the text 5" disc becomes "5"" disc",
// while Pixel 1 stays as it is.
QByteArray cellText(const CsvCell& cell) {
    struct Visitor {
        QByteArray operator()(int i) const { return QByteArray::number(i); }
        QByteArray operator()(double d) const { return QByteArray::fromStdString(TextForm::formatDouble(d)); }
        QByteArray operator()(const QString& s) const {
            QByteArray bytes = s.toUtf8();
            if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n'))
                return '"' + bytes.replace("\"", "\"\"") + '"';
            return bytes;
        }
    };
    return std::visit(Visitor{}, cell);
}

QString parentFolder(const QString& path) {
    return QFileInfo(path).absolutePath();
}

[[noreturn]] void writeFailure(const QString& path, const QString& reason) {
    throw IOError(QStringLiteral("Could not write %1: %2").arg(path, reason));
}

// Writes and syncs; on any failure cuts the file back to `keep` bytes, so that no half row stays
// behind, and throws. The file is opened unbuffered: a buffered QFile that cannot flush also refuses
// to be cut back.
void writeDurably(QFile& file, const QByteArray& bytes, qint64 keep, const QString& path) {
    // A complete write followed by a successful sync is the only normal return; everything after
    // the chain is failure handling and ends in an exception with the file closed.
    QString reason;
    if (file.write(bytes) != bytes.size())
        reason = file.errorString();
    else if (DurableSync::syncFile(file, &reason))
        return;
    // For a new file keep is 0, for an append the old length: if 1200 bytes were there and the
    // write stopped after 30, the file shrinks from 1230 back to 1200.
    if (!file.resize(keep))
        reason += QStringLiteral("; the incomplete rows could not be removed: ") + file.errorString();
    file.close();
    writeFailure(path, reason);
}

} // namespace

QByteArray csvText(const CsvTable& table) {
    QByteArray out;
    if (table.isEmpty())
        return out;
    // The first column sets the row count, and the check below makes every later at(row) valid.
    // Columns {1, 2} and {a, b} give the lines "1,a" and "2,b".
    const int rows = table.first().size();
    for (const CsvColumn& column : table)
        if (column.size() != rows)
            throw std::invalid_argument("CSV table columns differ in length");
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < table.size(); ++col) {
            if (col > 0)
                out += ',';
            out += cellText(table.at(col).at(row));
        }
        out += "\r\n";
    }
    return out;
}

void saveToCsv(const CsvTable& table, const QString& path) {
    // Built before the file is created, so a table with unequal columns throws without leaving an
    // empty file behind.
    const QByteArray bytes = csvText(table);
    QFile file;
    QString reason;
    switch (SafeOpen::createNew(file, path, &reason)) {
    case SafeOpen::Outcome::Opened:
        break;
    case SafeOpen::Outcome::Taken:
        throw FileExistsError(QStringLiteral("Could not create %1: %2").arg(path, reason));
    case SafeOpen::Outcome::Failed:
        writeFailure(path, reason);
    }
    writeDurably(file, bytes, 0, path);
    file.close();
    // The data is already synced here; this secures the new name. A failure throws although the
    // complete file exists, so the caller must not take the exception to mean that nothing was
    // created.
    if (!DurableSync::syncDirectory(parentFolder(path), &reason))
        writeFailure(path, reason);
}

void appendToCsv(const CsvTable& table, const QString& path) {
    appendCsvText(csvText(table), path);
}

void appendCsvText(const QByteArray& rows, const QString& path) {
    QFile file;
    QString reason;
    if (!SafeOpen::openForAppend(file, path, &reason))
        writeFailure(path, reason);
    // The size is taken before any byte is written, so it is the length to return to on failure.
    // The name is already in the folder, so no directory sync follows.
    writeDurably(file, rows, file.size(), path);
    file.close();
}

QString localAppDataFolder() {
    const QString fromEnvironment = qEnvironmentVariable("LOCALAPPDATA");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString profileFolder(const QString& profilePath) {
    return QDir::cleanPath(localAppDataFolder() + QStringLiteral("/Zelvan/") + profilePath);
}

// Joins the name unchecked: a separator in it would lead to another folder, so names typed by the
// user must pass validSaveCheck first, as getProfileName does.
QString profileFile(const QString& profilePath, const QString& name) {
    return profileFolder(profilePath) + QLatin1Char('/') + name + QStringLiteral(".ini");
}

bool writeConfigFile(const QString& profilePath, const QString& name, const SettingsDict& settings) {
    const QString folder = profileFolder(profilePath);
    const QString path = profileFile(profilePath, name);
    QByteArray text;
    try {
        // Made before the disk is touched, so settings that cannot be expressed leave the stored
        // profile as it was.
        text = IniStore::iniText(settings);
    } catch (const SettingsError& e) {
        reportToConsole(
            QStringLiteral("Settings profile %1 not written: %2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        reportToConsole(QStringLiteral("Settings profile folder %1 could not be created.").arg(folder));
        return false;
    }
    // Written beside the old file and renamed over it, so a crash mid-write cannot leave "Last Used"
    // half written; where the folder forbids the extra file, the old file is rewritten in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    // The order matters: commit, which puts the new text in place of the old file, is reached only
    // after every byte was accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        reportToConsole(
            QStringLiteral("Settings profile %1 could not be written: %2").arg(path, file.errorString()));
        // Drops the pending text, so the file object's destruction cannot store it; the error text
        // has been read by then.
        file.cancelWriting();
        return false;
    }
    return true;
}

IniStore::Reading readIniReading(const QString& filePath) {
    QFile file(filePath);
    // A folder of that name counts as missing too. Missing throws, whereas a file that cannot be
    // opened gives an empty reading whose problems hold the reason, so the caller can carry on.
    if (!QFileInfo(filePath).isFile())
        throw FileNotFoundError(QStringLiteral("No such profile: %1").arg(filePath));
    if (!file.open(QIODevice::ReadOnly)) {
        log().warning(QStringLiteral("Profile %1 could not be opened: %2").arg(filePath, file.errorString()));
        IniStore::Reading unread;
        unread.problems << QStringLiteral("The file could not be opened: %1").arg(file.errorString());
        return unread;
    }
    return IniStore::readIni(file.readAll());
}

IniStore::Profile readIniFile(const QString& filePath) {
    return readIniReading(filePath).profile;
}

IniStore::Reading readConfigReading(const QString& profilePath, const QString& name) {
    return readIniReading(profileFile(profilePath, name));
}

IniStore::Profile readConfigFile(const QString& profilePath, const QString& name) {
    return readConfigReading(profilePath, name).profile;
}

QStringList getConfigList(const QString& profilePath) {
    const QDir folder(profileFolder(profilePath));
    if (!folder.exists())
        return {};
    QStringList names;
    // Hidden and System bring in names starting with a dot and, on Unix, broken links: ".old.ini"
    // is listed as ".old".
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    const QString extension = QStringLiteral(".ini");
    for (const QString& entry : entries) {
        // Exactly the lower-case extension; a bare ".ini" would be a profile without a name.
        if (entry.endsWith(extension, Qt::CaseSensitive) && entry.size() > extension.size())
            names << entry.chopped(extension.size());
    }
    return names;
}

void removeConfigFile(const QString& profilePath, const QString& name) {
    const QString path = profileFile(profilePath, name);
    if (!QFileInfo::exists(path))
        throw FileNotFoundError(QStringLiteral("No such profile: %1").arg(path));
    std::error_code error;
    // The char8_t string marks the bytes as UTF-8; on Windows a plain char string would be read in
    // the local code page and names with other letters would miss their file.
    const QByteArray utf8 = path.toUtf8();
    const std::u8string native(reinterpret_cast<const char8_t*>(utf8.constData()), std::size_t(utf8.size()));
    std::filesystem::remove(std::filesystem::path(native), error);
    // A file that vanished after the check above is no error to remove, so the call then ends
    // normally.
    if (!error)
        return;
    const QString reason = QString::fromStdString(error.message());
    // Grouped because each means the system refused the deletion; the remaining causes become
    // IOError or FileNotFoundError below.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        throw PermissionError(QStringLiteral("Could not delete %1: %2").arg(path, reason));
    if (error == std::errc::no_such_file_or_directory)
        throw FileNotFoundError(QStringLiteral("No such profile: %1").arg(path));
    throw IOError(QStringLiteral("Could not delete %1: %2").arg(path, reason));
}

} // namespace FileFunctions
