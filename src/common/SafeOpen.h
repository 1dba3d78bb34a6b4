#pragma once

#include <QString>

class QFile;

// Opening files in folders that other people or programs can write to (a shared save folder, the
// temporary folder) so that what is planted there cannot redirect the write: a symbolic link (on
// Windows any reparse point) at the path is never followed, and a new file is only ever one this
// call created itself.
namespace SafeOpen {

enum class Outcome {
    Opened,
    Taken, // something (a file, a folder, a link, dangling or not) is at the path already
    Failed,
};

// Creates the file, which must not exist yet, and opens it write-only and unbuffered. The system
// decides "does not exist" and the creation in one step, so of two programs choosing the same name
// only one gets it. `reason` is set unless Opened.
Outcome createNew(QFile& file, const QString& path, QString* reason);

// Opens an existing regular file for appending, write-only and unbuffered. A link at the path, a
// missing file and anything but a regular file (a folder, a pipe) are refused with a reason.
bool openForAppend(QFile& file, const QString& path, QString* reason);

// Creates a folder (one level) in one step, so that of two programs making it at once one gets
// Opened and the other Taken. A folder already there counts as Taken only when it is a real folder:
// a link to one (on Windows any reparse point) is Failed with a reason, since writing into it
// would put files where someone else decides. `reason` is set unless Opened or Taken.
Outcome makeFolder(const QString& path, QString* reason);

// Whether the path itself is a symbolic link (on Windows any reparse point), dangling or not.
bool isLink(const QString& path);

} // namespace SafeOpen
