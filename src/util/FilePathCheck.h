#pragma once

#include <utility>

#include <QString>

// Checks made before a file is written, with the messages the user sees, and the numbering that
// keeps a new file from overwriting an old one.
namespace FilePathCheck {

// The nine characters a file name may not hold.
inline QString forbiddenCharacters() {
    return QStringLiteral("\\/:*?\"<>|");
}

// True when files can be created in the folder that would contain the path (its parent folder; the
// working folder when it names none). Decided by creating and removing a temporary file there, so
// read-only mounts, immutable folders and access-control lists count as well as permission bits.
bool pathCreatable(const QString& path);

// (valid, message); the message is empty when valid. The first failing test decides:
// "No save directory entered", "Save directory does not exist", "No file name entered",
// "File name not valid, cannot contain \ / : * ? " < > |", "Save directory or file name not valid".
std::pair<bool, QString> validSaveCheck(const QString& directory, const QString& name);

// validSaveCheck of the path's parent folder and last component.
std::pair<bool, QString> validFullPathCheck(const QString& fullPath);

// The path itself when nothing exists there, else the first free "<stem> (i)<suffix>", i = 2, 3, ...
QString checkExisting(const QString& path);

} // namespace FilePathCheck
