#pragma once

#include <QString>
#include <QStringList>

#include "common/Records.h"
#include "common/SettingsDict.h"

// The checks the headless runner makes before a run so that nothing measured is lost afterwards,
// and the recovery write for data the save folder could not take after all.
namespace SaveChecks {

// The save-path check of the device label, made on the first file the command would write
// (validSaveCheck of the save directory and that name): its message, empty when it passes. A label
// holding a path ("../x", "/abs/x") is refused here, so no file lands outside the save directory.
QString labelProblem(const SettingsDict& settings, const QString& firstFileName);

// The paths the IVL command will write after its run: the numbered data file of every selected
// pixel and the settings file.
QStringList ivlTargets(const SettingsDict& settings);

// Whether each file can really be created: it is made and removed again, so a name the file
// system refuses (too long, a character it cannot hold) shows now. The first failure's message,
// empty when all can be created.
QString uncreatable(const QStringList& paths);

// The folder that holds the recovery folders: "Zelvan/Quarvel/Recovery" in the user's local data
// folder (where the settings profiles live), created when missing.
QString recoveryParent();

// Writes a sweep's results, with plain names ("Pixel 1.csv", "IVL Settings.csv"), into a new
// recovery folder in recoveryParent(), else in the home folder, else in the temporary folder.
// Returns the folder, or an empty text when none could take them.
QString writeRecovery(const ResultsByPixel& results, const SettingsDict& settings);

// The last resort: the results as CSV text, one block per pixel, for standard output.
QByteArray recoveryText(const ResultsByPixel& results);

} // namespace SaveChecks
