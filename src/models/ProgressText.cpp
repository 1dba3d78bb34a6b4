/*
 * Formats the numbers and dates of a running measurement into short English phrases, without state
 * or any estimating of its own. Each phrase is one part of a progress line, to be joined with the
 * shared separator. The remaining-time phrase builds on the general duration formatter, while the
 * elapsed-hours and end-time phrases do their own formatting.
 */
#include "models/ProgressText.h"

#include <cmath>

#include <QLocale>

namespace ProgressText {

QString separator() {
    return QStringLiteral(" \u00B7 ");
}

QString pixelOf(int ordinal, int count) {
    return QStringLiteral("Pixel %1 of %2").arg(ordinal).arg(count);
}

QString pointOf(int done, int total) {
    return QStringLiteral("point %1 of %2").arg(done).arg(total);
}

QString cycleOf(int done, int total) {
    return total > 0 ? QStringLiteral("cycle %1 of %2").arg(done).arg(total)
                     : QStringLiteral("cycle %1").arg(done);
}

QString duration(double seconds) {
    // NaN and infinity count as 0 here because llround gives no usable result for them.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const qint64 s = std::llround(seconds);
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 600) {
        const qint64 rest = s % 60;
        return rest == 0 ? QStringLiteral("%1 min").arg(s / 60)
                         : QStringLiteral("%1 min %2 s").arg(s / 60).arg(rest);
    }
    // Rounds from the original seconds, since rounding twice can drift: 629.5 s is 10 min, but its
    // rounded 630 s would give 11. Limits are tested after rounding, so 3599 s becomes 60 min,
    // falls through and reads "1 h".
    const qint64 m = std::llround(seconds / 60.0);
    if (m < 60)
        return QStringLiteral("%1 min").arg(m);
    if (m < 24 * 60) {
        const qint64 rest = m % 60;
        return rest == 0 ? QStringLiteral("%1 h").arg(m / 60)
                         : QStringLiteral("%1 h %2 min").arg(m / 60).arg(rest);
    }
    const qint64 h = std::llround(seconds / 3600.0);
    const qint64 rest = h % 24;
    return rest == 0 ? QStringLiteral("%1 d").arg(h / 24) : QStringLiteral("%1 d %2 h").arg(h / 24).arg(rest);
}

QString timeLeft(double seconds) {
    // The negated comparison also catches NaN; 0.5 is where rounding first reaches 1 s.
    if (!(seconds >= 0.5))
        return QStringLiteral("less than 1 s left");
    return QStringLiteral("about %1 left").arg(duration(seconds));
}

QString elapsedHours(double elapsedSeconds, double totalSeconds) {
    const double total = std::max(0.0, totalSeconds) / 3600.0;
    // Capped at the total, so a test that overruns does not show more hours than planned.
    const double elapsed = std::clamp(elapsedSeconds / 3600.0, 0.0, std::max(total, 0.0));
    const int decimals = total < 10 ? 2 : 1;
    return QStringLiteral("Elapsed %1 h of %2 h")
        .arg(QString::number(elapsed, 'f', decimals), QString::number(total, 'g', 6));
}

QString endsAbout(const QDateTime& end, const QDateTime& now) {
    const QLocale c = QLocale::c();
    // Counts calendar dates, not spans of 24 hours: 23:50 to 00:10 is one day and gets a weekday.
    // Seven days on, today's weekday name would recur, so the date is shown.
    const qint64 days = now.date().daysTo(end.date());
    QString when;
    if (days == 0)
        when = c.toString(end, QStringLiteral("HH:mm"));
    else if (days > 0 && days < 7)
        when = c.toString(end, QStringLiteral("ddd HH:mm"));
    else
        when = c.toString(end, QStringLiteral("d MMM HH:mm"));
    return QStringLiteral("ends about %1").arg(when);
}

} // namespace ProgressText
