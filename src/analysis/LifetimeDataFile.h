#pragma once

#include <optional>

#include <QString>

#include "analysis/DataFile.h"

// The data file of one pixel of a lifetime test, as this program writes it: its header, then one
// row per cycle, every line ending in CR LF. A test cut off by a crash or a power cut can leave a
// last line half written. Resuming a test and the data viewer both read the file here, each with its
// own policy for what does not read.
namespace LifetimeDataFile {

// The whole rows back into columns (DataFileReader): throws DataFileError naming the file and the
// line that is not a row, and for a file that is not a lifetime data file. A last line without its
// line end is left out with a note.
DataFile read(const QString& path);

// Whole rows in the file (lines with their line end, without the header); 0 when it cannot be read.
int wholeRows(const QString& path);

// The time (s) of the last whole row, read from the file's end only; none when there is no row or
// the file cannot be read.
std::optional<double> lastTime(const QString& path);

// Cuts a line that was cut off mid-write from the end of the file; a file that never got a whole
// header gets it anew. Synced. Throws IOError with a message for the user when the file cannot be
// opened or cut.
void cutToWholeRows(const QString& path);

} // namespace LifetimeDataFile
