#pragma once

#include <chrono>
#include <functional>

#include <QString>

namespace TestSupport {

// Processes events until condition() holds or the deadline passes; returns condition().
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Path under the source tree / build tree (from QUARVEL_SOURCE_DIR / QUARVEL_BINARY_DIR).
QString sourcePath(const QString& relative);
QString binaryPath(const QString& relative);

} // namespace TestSupport
