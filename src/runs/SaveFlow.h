#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "common/Records.h"
#include "common/SettingsDict.h"
#include "runs/RunRecord.h"

class MessageSink;

// The file-writing steps of the two measurement tabs, with their files and their messages. The
// tabs' presenters and quarvel-cli both go through these, so the window and the runner write the
// same files and say the same things.
namespace SaveFlow {

// What a save of no results or rows says.
inline QString noDataText() {
    return QStringLiteral("No data to save.");
}

// Both missing: "No save directory or device label entered"; else "No save directory entered" or
// "No device label entered". Empty when both are there.
QString checkSaveFields(const SettingsDict& settings);

// IVL: one data file per pixel of the results, then the settings file. The save directory and the
// device label come from the SAVE section of `saveSettings`; the settings file describes
// `runSettings`, the settings the results were measured with. Returns false when a data file could
// not be written (its message given); a settings-file failure is reported but does not count as
// lost data. `saved` is called once the files are written, just before "Data saved to ...". With a
// run record, the record of this save is written beside the settings file.
bool saveIvlData(const ResultsByPixel& results, const SettingsDict& saveSettings,
                 const SettingsDict& runSettings, MessageSink& sink, const std::function<void()>& saved = {},
                 const RunRecord* runRecord = nullptr);
// `settingsFile` gets the settings file's numbered path once it is known.
bool saveIvlSettings(const SettingsDict& saveSettings, const SettingsDict& runSettings, MessageSink& sink,
                     QString* settingsFile = nullptr);
// The record of a save of IVL data: the run as it went, the SAVE section and data files of this
// save, beside the settings file. A failure is reported and does not count as lost data.
void writeIvlRecord(RunRecord record, const SettingsDict& saveSettings, const QStringList& dataFiles,
                    const QString& settingsFile, MessageSink& sink);

// Lifetime: the data files with their header, one per selected pixel, and the settings file, before
// the run. Returns the data file paths in pixel-list order; `ok` is false (message given) when the
// start must be refused. `settingsFile` gets the settings file's path once it is known.
QStringList createLifetimeFiles(const SettingsDict& settings, MessageSink& sink, bool* ok,
                                QString* settingsFile = nullptr);
bool saveLifetimeSettings(const SettingsDict& settings, MessageSink& sink, QString* settingsFile = nullptr);

// Lifetime rows that a test without automatic saving only showed, saved after its end: the data
// files and the settings file as the start of a saving test creates them, then every cycle's rows,
// as that test would have appended them. The save directory and the device label come from the
// SAVE section of `saveSettings`, the rest from `runSettings`, the settings the rows were measured
// with. Returns false (its message given) when nothing is saved or a data file could not take its
// rows; a settings-file failure is reported but does not count as lost data. With the test's
// record (as it ended), the record of this save is written beside the settings file, as a saving
// test leaves its own.
bool saveLifetimeRows(const QList<CycleRecord>& cycles, const SettingsDict& saveSettings,
                      const SettingsDict& runSettings, MessageSink& sink,
                      const RunRecord* runRecord = nullptr);

} // namespace SaveFlow
