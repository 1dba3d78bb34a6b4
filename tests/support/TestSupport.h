#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace TestSupport {

// Processes events until condition() holds or the deadline passes; returns condition().
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Path under the source tree / build tree (from QUARVEL_SOURCE_DIR / QUARVEL_BINARY_DIR).
QString sourcePath(const QString& relative);
QString binaryPath(const QString& relative);

// A file's bytes; empty when it cannot be read (not there yet).
QByteArray fileBytes(const QString& path);
// Its lines split at LF, each as written (a CR before the LF kept), without the empty piece after a
// last LF.
QList<QByteArray> fileLines(const QString& path);

// The value at a path of keys (and array indices, as numbers) in a JSON document; undefined where
// the path leads nowhere.
QJsonValue dig(QJsonValue value, std::initializer_list<const char*> path);

} // namespace TestSupport
