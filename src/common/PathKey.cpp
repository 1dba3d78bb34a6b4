/*
 * Folds separators and letter case so that equivalent Windows paths compare equal.
 */
#include "PathKey.h"

namespace PathKey {

QString foldedForWindows(const QString& canonical) {
    QString key = canonical;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key.toCaseFolded();
}

} // namespace PathKey
