#pragma once

#include <QString>

#include "analysis/DataFile.h"

// Reads a data file that this program wrote: an IVL data file or a lifetime data file, told apart
// by their header lines. Throws DataFileError, naming the file and line, for a file that cannot be
// opened, another header, a line of another number of cells than the header's, or a cell that is
// not a number. A last line without its line end, which a test that ended abnormally can leave, is
// left out with a note.
namespace DataFileReader {

DataFile read(const QString& path);

// The same on the bytes of a file; path names it in messages and gives its device and pixel.
DataFile parse(const QString& path, const char* data, qint64 size);

} // namespace DataFileReader
