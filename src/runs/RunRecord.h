#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/Records.h"
#include "common/SettingsDict.h"
#include "models/ReadingChecks.h"

// What one run was, on what and with what: the record written beside the run's settings file
// ("{device} IVL Run.json" or "{device} Lifetime Run.json" in the "Settings" subfolder, numbered
// with the settings file). It holds only what the program knew anyway, so writing it costs the
// instrument nothing. The window and quarvel-cli write the same records.
struct RunRecord {
    enum class Kind { Ivl, Lifetime };

    // The values of "end_reason".
    static inline const QString Running = QStringLiteral("running");
    static inline const QString Finished = QStringLiteral("finished");
    static inline const QString Stopped = QStringLiteral("stopped"); // "Abort", a signal, session end
    static inline const QString Failed = QStringLiteral("failed");
    static inline const QString Interrupted = QStringLiteral("interrupted"); // cut off, then switched off

    Kind kind = Kind::Lifetime;
    // Made at the run's start and never changed: the one name of the run, whatever path its record
    // is reached by. Empty in records of older versions.
    QString run_id;
    QString program; // the program that ran it: "quarvel" or "quarvel-cli"
    QString version; // of the software
    QDateTime started;
    std::optional<QDateTime> ended; // none while running
    QString end_reason = Running;
    std::optional<QString> error; // the text of the error that ended the run
    QString address;
    std::optional<int> board_number; // where the instrument search knew it
    std::optional<int> riser_id;     // where the riser lookup of this address knew it
    QString host;
    QString user;
    SettingsDict settings;  // the run's settings; SAVE names the folder the data went to
    QStringList data_files; // relative to the save folder
    // Pixels whose readings cannot be trusted, as "saturated" (with the first saturated point's
    // "voltage", V, or "time_s") and "no_current": at most one entry per pixel and kind, the first.
    ReadingWarnings reading_warnings;
    // Adds those of `warnings` whose pixel and kind it does not list yet; whether it added any.
    bool addReadingWarnings(const ReadingWarnings& warnings);

    // Lifetime only.
    QList<QDateTime> resumed; // every resume, in order
    // The test's time (s) each resume went on from, as resumed: the wall clock's time since the
    // origin, or the last row's time where the clock put the resume before it.
    QList<double> resume_offsets;
    QList<int> cycles; // rows written to each data file at the last update, as data_files
    // The wall-clock instant of the data files' time 0 (the start of the measurement loop), known
    // from the first cycle on. A resumed run counts its time from here.
    std::optional<QDateTime> time_origin;
    // What the test's pixel rules decided, in order: pixels switched out (shorted, at the stop
    // level) and pixels marked open. The rules themselves are the RULES section of the settings,
    // which the record writes as "rules"; a lifetime record without it ran with every rule off.
    QList<PixelEvent> pixel_events;
    QList<int> switchedOutPixels() const;
    QList<int> openPixels() const;

    // A new record of a run starting now on these settings: host, user, software and address
    // filled in.
    static RunRecord begin(Kind kind, const QString& program, const SettingsDict& settings);

    // "serial" or "network", by the program's address rule.
    QString transport() const;
    // The run's device label (SAVE/device), empty when absent.
    QString device() const;
    // The time as records write it: ISO 8601 local time with its offset from UTC.
    static QString timeText(const QDateTime& time);

    QJsonObject toJson() const;
    // Throws ConversionError, naming what is wrong, for an object that is not a run record.
    static RunRecord fromJson(const QJsonObject& object);

    // Written whole or not at all (a crash mid-write leaves the previous version). Throws IOError.
    void write(const QString& path) const;
    // Throws FileNotFoundError when there is no file, IOError when it cannot be read,
    // ConversionError when it is not a run record.
    static RunRecord read(const QString& path);

    // The record's path beside a settings file written by SaveFlow: "... Settings (3).csv" gives
    // "... Run (3).json" in the same folder.
    static QString pathBeside(const QString& settingsFile, Kind kind, const QString& device);
    // The save folder of a record in its "Settings" subfolder; data_files are relative to it.
    static QString saveFolderOf(const QString& recordPath);
    // The data files as full paths in the save folder of the record at recordPath.
    QStringList dataFilePaths(const QString& recordPath) const;
};
