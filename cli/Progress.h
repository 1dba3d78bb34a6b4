#pragma once

#include <QString>

// The run's progress as one terminal line.
namespace Progress {

// "12 s", "3:05" (minutes:seconds), "2:03:05", "3 d 02:03:05".
QString formatDuration(double seconds);

// The progress text the main window's status bar shows (RunProgress), then the time elapsed:
// "Pixel 2 of 4 · point 17 of 51 · about 1 min 20 s left · elapsed 1:12".
QString line(const QString& progress, double elapsed);

} // namespace Progress
