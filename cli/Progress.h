#pragma once

#include <optional>

#include <QString>

// Progress figures of a run as one terminal line.
namespace Progress {

// "12 s", "3:05" (minutes:seconds), "2:03:05", "3 d 02:03:05".
QString formatDuration(double seconds);

// Time still needed when `done` of `total` units took `elapsed` seconds; none before the first unit.
std::optional<double> remainingByRate(double done, double total, double elapsed);

// "Pixel 2: 35/84 points, elapsed 1:12, remaining about 1:40"
QString ivlLine(const QString& pixel, int pointsDone, int pointsTotal, double elapsed);
// "Cycle 4 of 25, elapsed 3:05, remaining 2:56:55" (total 0 when not known in advance)
QString lifetimeLine(int cyclesDone, int cyclesTotal, double elapsed, double duration);

} // namespace Progress
