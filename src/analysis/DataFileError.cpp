#include "DataFileError.h"

namespace {
QString located(int line, const QString& reason) {
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason;
}
} // namespace

DataFileError::DataFileError(const QString& file, int line, const QString& reason)
    : ConversionError(QStringLiteral("%1, %2").arg(file, located(line, reason))), file_(file), line_(line),
      reason_(reason) {}

QString DataFileError::where() const {
    return located(line_, reason_);
}
