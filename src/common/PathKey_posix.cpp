#include "PathKey.h"

#include <QFileInfo>

namespace PathKey {

QString of(const QString& path) {
    // Names differing in case are different files here.
    return QFileInfo(path).canonicalFilePath();
}

} // namespace PathKey
