/*
 * Resolves the path on disk, then folds it; an unresolved path stays empty.
 */
#include "PathKey.h"

#include <QFileInfo>

namespace PathKey {

QString of(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? canonical : foldedForWindows(canonical);
}

} // namespace PathKey
