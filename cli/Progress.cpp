#include "Progress.h"

#include <cmath>

namespace Progress {

QString formatDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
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

std::optional<double> remainingByRate(double done, double total, double elapsed) {
    if (done <= 0 || total <= 0 || elapsed < 0)
        return std::nullopt;
    return std::max(0.0, elapsed / done * (total - done));
}

QString ivlLine(const QString& pixel, int pointsDone, int pointsTotal, double elapsed) {
    QString line = QStringLiteral("Pixel %1: %2").arg(pixel).arg(pointsDone);
    if (pointsTotal > 0)
        line += QStringLiteral("/%1").arg(pointsTotal);
    line += QStringLiteral(" points, elapsed %1").arg(formatDuration(elapsed));
    if (const auto remaining = remainingByRate(pointsDone, pointsTotal, elapsed))
        line += QStringLiteral(", remaining about %1").arg(formatDuration(*remaining));
    return line;
}

QString lifetimeLine(int cyclesDone, int cyclesTotal, double elapsed, double duration) {
    QString line = QStringLiteral("Cycles done: %1").arg(cyclesDone);
    if (cyclesTotal > 0)
        line += QStringLiteral(" of %1").arg(cyclesTotal);
    line += QStringLiteral(", elapsed %1, remaining %2")
                .arg(formatDuration(elapsed), formatDuration(std::max(0.0, duration - elapsed)));
    return line;
}

} // namespace Progress
