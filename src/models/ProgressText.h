#pragma once

#include <QDateTime>
#include <QString>

// The texts of run progress, shared by the main window's status bar and quarvel-cli's progress
// line: "Pixel 2 of 4 · point 17 of 51 · about 1 min 20 s left" for a sweep,
// "Elapsed 1.5 h of 100 h · cycle 7 of 201 · ends about Tue 14:35" for a lifetime test.
namespace ProgressText {

// " · " between the parts of a progress text.
QString separator();

QString pixelOf(int ordinal, int count);
QString pointOf(int done, int total);
// "cycle 7 of 201", or "cycle 7" when the total is not known (0).
QString cycleOf(int done, int total);

// A span of time as people read it: "45 s", "1 min 20 s", "12 min", "2 h 5 min", "3 d 4 h".
QString duration(double seconds);
// "about 1 min 20 s left", "less than 1 s left".
QString timeLeft(double seconds);
// "Elapsed 1.5 h of 100 h": hours with two decimals for tests under ten hours, one above.
QString elapsedHours(double elapsedSeconds, double totalSeconds);
// "ends about 14:35" today, "ends about Tue 14:35" within the coming week, "ends about 12 Jun
// 14:35" beyond.
QString endsAbout(const QDateTime& end, const QDateTime& now);

} // namespace ProgressText
