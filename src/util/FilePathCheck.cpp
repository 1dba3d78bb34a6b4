#include "FilePathCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace FilePathCheck {

namespace {

// A path that names nothing, or only the current folder: "", ".", "./", "././" and the like.
bool namesCurrentFolderOnly(const QString& directory) {
    if (directory.startsWith(QLatin1Char('/')) || directory.startsWith(QLatin1Char('\\')))
        return false;
    const QStringList parts = QDir::fromNativeSeparators(directory).split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (!part.isEmpty() && part != QLatin1String("."))
            return false;
    return true;
}

// A dangling symbolic link counts as something: writing through it would create its target
// somewhere else.
bool somethingAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Parent folder and last component, splitting at the last separator.
std::pair<QString, QString> splitPath(const QString& path) {
    const QString normal = QDir::fromNativeSeparators(path);
    const int slash = normal.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), normal};
    return {slash == 0 ? QStringLiteral("/") : normal.left(slash), normal.mid(slash + 1)};
}

} // namespace

bool pathCreatable(const QString& path) {
    QString folder = splitPath(path).first;
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quarvel-probe-XXXXXX")));
    return probe.open(); // removed again when the probe goes out of scope
}

std::pair<bool, QString> validSaveCheck(const QString& directory, const QString& name) {
    if (namesCurrentFolderOnly(directory))
        return {false, QStringLiteral("No save directory entered")};
    if (!QFileInfo::exists(directory))
        return {false, QStringLiteral("Save directory does not exist")};
    if (name.isEmpty())
        return {false, QStringLiteral("No file name entered")};
    for (const QChar c : forbiddenCharacters())
        if (name.contains(c))
            return {false, QStringLiteral("File name not valid, cannot contain \\ / : * ? \" < > |")};
    if (!pathCreatable(QDir(directory).filePath(name)))
        return {false, QStringLiteral("Save directory or file name not valid")};
    return {true, QString()};
}

std::pair<bool, QString> validFullPathCheck(const QString& fullPath) {
    const auto [folder, name] = splitPath(fullPath);
    return validSaveCheck(folder, name);
}

QString checkExisting(const QString& path) {
    if (!somethingAt(path))
        return path;
    const auto [folder, name] = splitPath(path);
    // The extension is the last dot and what follows, unless the dot starts or ends the name.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasSuffix = dot > 0 && dot < name.size() - 1;
    const QString stem = hasSuffix ? name.left(dot) : name;
    const QString suffix = hasSuffix ? name.mid(dot) : QString();
    const QString prefix =
        folder.isEmpty() ? QString() : (folder.endsWith(QLatin1Char('/')) ? folder : folder + '/');
    for (qint64 i = 2;; ++i) {
        // Concatenated, not formatted: a label may itself hold "%1"-like text.
        const QString candidate =
            prefix + stem + QStringLiteral(" (") + QString::number(i) + QLatin1Char(')') + suffix;
        if (!somethingAt(candidate))
            return candidate;
    }
}

} // namespace FilePathCheck
