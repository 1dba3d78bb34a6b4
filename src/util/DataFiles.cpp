/*
 * Names, builds and saves the CSV files of IVL and lifetime runs. A table here is a list of
 * columns, so a header or a data row is a table whose columns hold one cell each. Headings and
 * values are matched by position alone, which ties the header functions to the order of
 * Quantities::recordKeys(). For saving, freshPath() checks the name and picks a path, and
 * saveFresh() writes there or moves on to another name if that one has been taken meanwhile.
 */
#include "DataFiles.h"

#include <QDir>
#include <QFileInfo>

#include "common/Errors.h"
#include "common/SafeOpen.h"
#include "common/TextForm.h"
#include "util/FilePathCheck.h"

namespace DataFiles {

namespace {

const QString kSettingsFolder = QStringLiteral("Settings");

// Each cell becomes a column of its own, so seven names give seven columns of one cell, which is
// one line of the file.
CsvTable oneRow(const QStringList& cells) {
    CsvTable table;
    for (const QString& cell : cells)
        table.append(CsvColumn{cell});
    return table;
}

// A flag is on when its stored value is non-zero, whether it was stored as a whole or a real number.
bool flagOf(const SettingsDict& settings, const QString& section, const QString& key) {
    return settings.real(section, key) != 0.0;
}

// Collects a settings file row by row and turns it into two columns at the end. add() lengthens
// both lists together, so a name and its value share an index.
struct NameValue {
    QStringList names;
    CsvColumn values;
    void add(const QString& name, CsvCell value) {
        names << name;
        values.append(std::move(value));
    }
    CsvTable table() const {
        CsvColumn nameColumn;
        for (const QString& n : names)
            nameColumn.append(n);
        return {nameColumn, values};
    }
};

// Rows 1 to 6, shared by both settings files.
void addCommonRows(NameValue& rows, const SettingsDict& s) {
    const QString system = QStringLiteral("SYSTEM");
    const QString device = QStringLiteral("DEVICE");
    rows.add(QStringLiteral("Current Range"), s.integer(system, QStringLiteral("led_i_range")));
    // The file's number is one above the stored one: a stored 0 is written as 1.
    rows.add(QStringLiteral("Lux Range"), s.integer(system, QStringLiteral("lux_range")) + 1);
    const int osr = s.integer(system, QStringLiteral("osr"));
    // The check must come before the shift below, which is undefined for a negative count. The
    // error leaves the caller without a table, so no partial settings are returned.
    if (osr < 0 || osr > 16)
        throw SettingsError(QStringLiteral("Sampling rate index %1 is out of range.").arg(osr));
    // Index 0 gives 2^7 = 128, index 3 gives 1024 and index 16 gives 2^23 = 8388608.
    rows.add(QStringLiteral("Sampling Rate"), 1 << (osr + 7));
    rows.add(QStringLiteral("Pixels to Measure"),
             SettingsDict::toText(s.intList(device, QStringLiteral("pixel_list"))));
    rows.add(QStringLiteral("Pixel Area (cm^2)"), s.real(device, QStringLiteral("pixel_area")));
    rows.add(QStringLiteral("Inverted Device"),
             TextForm::formatBool(flagOf(s, device, QStringLiteral("inverted"))));
}

// A quantity missing from the record gives an empty column, not an error, so the columns after it
// keep their places under the right headings.
QVector<double> columnOf(const PixelRecord& record, const QString& key) {
    return record.contains(key) ? record.at(key) : QVector<double>{};
}

} // namespace

// Device "A1" and pixel 3 give "A1 Pixel 3.csv". The label goes in as it is; freshPath() is where
// the finished name is checked.
QString ivlDataFileName(const QString& device, int pixel) {
    return device + QStringLiteral(" Pixel ") + QString::number(pixel) + QStringLiteral(".csv");
}

QString ivlSettingsFileName(const QString& device) {
    return device + QStringLiteral(" IVL Settings.csv");
}

// The ending keeps this file apart from the IVL data of the same device and pixel: "A1 Pixel 3
// Lifetime.csv".
QString lifetimeDataFileName(const QString& device, int pixel) {
    return device + QStringLiteral(" Pixel ") + QString::number(pixel) + QStringLiteral(" Lifetime.csv");
}

QString lifetimeSettingsFileName(const QString& device) {
    return device + QStringLiteral(" Lifetime Settings.csv");
}

// Only joins the path; ensureSettingsFolder() makes the folder.
QString settingsFolder(const QString& directory) {
    return QDir(directory).filePath(kSettingsFolder);
}

QString settingsFolderName() {
    return kSettingsFolder;
}

bool ensureSettingsFolder(const QString& directory, QString* reason) {
    // Made first and looked at only when it is there already: a look first would race with
    // another run making it at the same moment.
    const QString folder = settingsFolder(directory);
    QString why;
    // Every outcome but Failed counts as success, including a folder that was there before. The
    // reason is written only on failure, and the caller may pass null for it.
    if (SafeOpen::makeFolder(folder, &why) != SafeOpen::Outcome::Failed)
        return true;
    if (reason)
        *reason =
            QStringLiteral("The folder %1 cannot be used: %2.").arg(QDir::toNativeSeparators(folder), why);
    return false;
}

// The order must follow Quantities::recordKeys(), because ivlDataTable() puts the heading at index
// i on column i.
CsvTable ivlDataHeader() {
    return oneRow({QStringLiteral("V (V)"), QStringLiteral("I (A)"), QStringLiteral("Illuminance (lx)"),
                   QStringLiteral("Luminance (cd/m^2)"), QStringLiteral("White Count"),
                   QStringLiteral("CE (cd/A)"), QStringLiteral("PE (lm/W)")});
}

CsvTable ivlDataColumns(const PixelRecord& record) {
    CsvTable table;
    for (const QString& key : Quantities::recordKeys()) {
        CsvColumn column;
        for (double v : columnOf(record, key))
            column.append(v);
        table.append(column);
    }
    return table;
}

// The heading goes in as each column's first cell: a first column of 0 and 0.5 becomes "V (V)", 0,
// 0.5. An empty column ends up as its heading alone. There must be a heading for every record key,
// as the header is read at each column's index.
CsvTable ivlDataTable(const PixelRecord& record) {
    CsvTable table = ivlDataColumns(record);
    const CsvTable header = ivlDataHeader();
    for (int i = 0; i < table.size(); ++i)
        table[i].prepend(header.at(i).first());
    return table;
}

CsvTable lifetimeDataHeader() {
    return oneRow({QStringLiteral("Time (s)"), QStringLiteral("V (V)"), QStringLiteral("I (A)"),
                   QStringLiteral("Illuminance (lx)"), QStringLiteral("Luminance (cd/m^2)"),
                   QStringLiteral("White Count"), QStringLiteral("CE (cd/A)"), QStringLiteral("PE (lm/W)")});
}

// One cycle as a single line, in the order of lifetimeDataHeader(): the time, then the record
// keys.
CsvTable lifetimeDataRow(const PointRecord& record) {
    CsvTable table;
    const QStringList keys = QStringList{QStringLiteral("time")} + Quantities::recordKeys();
    for (const QString& key : keys) {
        // Unlike the IVL columns, a missing value is an error here: skipping it would move the
        // later cells one place left, under the wrong headings.
        if (!record.contains(key))
            throw SettingsError(QStringLiteral("The cycle record has no \"%1\".").arg(key));
        table.append(CsvColumn{record.at(key)});
    }
    return table;
}

// Rows 7 to 12 follow the six common ones. A sampling rate index out of range ends the call with
// the SettingsError from addCommonRows().
CsvTable ivlSettingsTable(const SettingsDict& s) {
    const QString ivl = QStringLiteral("IVL");
    NameValue rows;
    addCommonRows(rows, s);
    rows.add(QStringLiteral("Measure Light"),
             TextForm::formatBool(flagOf(s, ivl, QStringLiteral("meas_light"))));
    rows.add(QStringLiteral("Start Voltage (V)"), s.real(ivl, QStringLiteral("start_v")));
    rows.add(QStringLiteral("End Voltage (V)"), s.real(ivl, QStringLiteral("end_v")));
    rows.add(QStringLiteral("Voltage Increment (V)"), s.real(ivl, QStringLiteral("inc_v")));
    rows.add(QStringLiteral("Settle Time (s)"), s.real(ivl, QStringLiteral("settle_time")));
    rows.add(QStringLiteral("Hysteresis I-V"),
             TextForm::formatBool(flagOf(s, ivl, QStringLiteral("hysteresis"))));
    return rows.table();
}

// Adds three rows to the common six, nine in all.
CsvTable lifetimeSettingsTable(const SettingsDict& s) {
    const QString life = QStringLiteral("LIFETIME");
    NameValue rows;
    addCommonRows(rows, s);
    rows.add(QStringLiteral("Duration (Hours)"), s.real(life, QStringLiteral("duration")));
    rows.add(QStringLiteral("Interval (mins)"), s.real(life, QStringLiteral("interval")));
    rows.add(QStringLiteral("Hold Voltage (V)"), s.real(life, QStringLiteral("hold_v")));
    return rows.table();
}

FreshPath freshPath(const QString& directory, const QString& fileName) {
    FreshPath result;
    // The name is checked on its own first: a device label holding a slash would otherwise be
    // taken for a subfolder (and "../" for a way out of the save directory), and the user told
    // that a folder is missing rather than that the label cannot be used.
    if (const auto [valid, message] = FilePathCheck::validSaveCheck(directory, fileName); !valid) {
        result.path = QDir(directory).filePath(fileName);
        result.plain = result.path;
        result.message = message;
        return result;
    }
    // The plain path is the name as asked for, and the other is what checkExisting() makes of it.
    // The full check runs on the second, since that is the one to be written.
    result.plain = QDir(directory).filePath(fileName);
    result.path = FilePathCheck::checkExisting(result.plain);
    const auto [valid, message] = FilePathCheck::validFullPathCheck(result.path);
    result.valid = valid;
    result.message = message;
    return result;
}

// Returns the path really written, which can differ from target.path, so callers should go by the
// result. It does not look at target.valid; that is for the caller to check first.
QString saveFresh(const FreshPath& target, const CsvTable& table) {
    // Each lost race finds the name taken that the other run just created; the bound only stops a
    // folder that answers "taken" for every name.
    constexpr int kAttempts = 1000;
    QString path = target.path;
    for (int attempt = 1;; ++attempt) {
        try {
            FileFunctions::saveToCsv(table, path);
            // Errors other than a taken name are not caught and reach the caller at once.
            return path;
        } catch (const FileExistsError&) {
            // The 1000th clash is passed on as the FileExistsError itself.
            if (attempt >= kAttempts)
                throw;
        }
        // The search starts again from the plain name, not from the path that just failed, so that
        // each new name is derived from the one asked for.
        path = FilePathCheck::checkExisting(target.plain);
    }
}

} // namespace DataFiles
