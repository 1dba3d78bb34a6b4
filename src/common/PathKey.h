#pragma once

#include <QString>

// One text for every path that reaches the same file: through a link, a "..", a relative path or,
// on Windows, another letter case. Two processes that compare these keys agree on whether they
// mean one file.
namespace PathKey {

// The key of an existing file or folder: its canonical path (links followed, "." and ".." gone),
// folded as the platform compares names. Empty when nothing is at the path.
QString of(const QString& path);

// Windows compares file names without regard to case and takes "/" for "\": the key of a canonical
// Windows path has "/" separators and every letter case-folded.
QString foldedForWindows(const QString& canonical);

} // namespace PathKey
