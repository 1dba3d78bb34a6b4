#pragma once

#include <QString>
#include <QStringList>

#include "common/Records.h"
#include "common/SettingsDict.h"

class Console;

// The file-writing steps the two measurement tabs take with automatic saving on, with the same
// files and the same messages, for the headless runner.
namespace SaveFlow {

// Both missing: "No save directory or device label entered"; else "No save directory entered" or
// "No device label entered". Empty when both are there.
QString checkSaveFields(const SettingsDict& settings);

// IVL: one data file per pixel of the results, then the settings file. Returns false when a data
// file could not be written (its message printed); a settings-file failure is printed but does not
// count as lost data.
bool saveIvlData(const ResultsByPixel& results, const SettingsDict& settings, Console& console);
bool saveIvlSettings(const SettingsDict& settings, Console& console);

// Lifetime: the data files with their header, one per selected pixel, and the settings file, before
// the run. Returns the data file paths in pixel-list order, or an empty list (message printed) when
// the start must be refused.
QStringList createLifetimeFiles(const SettingsDict& settings, Console& console, bool* ok);
// Appends one cycle: the i-th pixel of the cycle to the i-th file. Returns the number of rows that
// could not be written ("Error saving data." printed for each).
int appendLifetimeCycle(const CycleRecord& cycle, const QStringList& files, Console& console);

} // namespace SaveFlow
