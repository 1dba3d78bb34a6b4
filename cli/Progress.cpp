/*
 * Builds the elapsed-time part of the terminal's progress line and joins it to the run's own
 * progress text when there is one.
 */
#include "Progress.h"

#include <cmath>

#include "models/ProgressText.h"

namespace Progress {

QString formatDuration(double seconds) {
    // A time that is not a number, infinite or negative is shown as "0 s".
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Rounding comes before the split into units, so that it carries over: 59.6 becomes 60 and
    // prints as "1:00", not as "60 s".
    const qint64 total = qint64(std::llround(seconds));
    const qint64 days = total / 86400;
    const qint64 hours = (total / 3600) % 24;
    const qint64 minutes = (total / 60) % 60;
    const qint64 secs = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (days > 0)
        return QStringLiteral("%1 d %2:%3:%4").arg(days).arg(two(hours), two(minutes), two(secs));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), two(secs));
    if (minutes > 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(two(secs));
    return QStringLiteral("%1 s").arg(secs);
}

QString line(const QString& progress, double elapsed) {
    const QString time = QStringLiteral("elapsed %1").arg(formatDuration(elapsed));
    return progress.isEmpty() ? time : progress + ProgressText::separator() + time;
}

} // namespace Progress
