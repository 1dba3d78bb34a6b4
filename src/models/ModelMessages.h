#pragma once

#include <QString>

// Every text the two measurement models show the user, each defined here once: the messages of
// a run (sent through message_callback) and the texts of the settings they refuse.
namespace ModelMessages {

// --- Messages of a run ---
inline QString communicationError() {
    return QStringLiteral("Error communicating with system.");
}
inline QString noHolder() {
    return QStringLiteral("No device holder detected.");
}
// The characterisation run goes on after compliance; the lifetime run stops.
inline QString ivlCompliance() {
    return QStringLiteral("Current compliance reached.");
}
inline QString lifetimeCompliance() {
    return QStringLiteral("Current compliance reached, stopping measurement");
}
inline QString measuringPixel(int pixel) {
    return QStringLiteral("Measuring pixel %1").arg(pixel);
}
inline QString measurementCycle(int cycle) {
    return QStringLiteral("Measurement cycle %1").arg(cycle);
}
// A board write that failed on the serial port.
inline QString boardUnreachable(const QString& address) {
    return QStringLiteral("The test board at %1 did not take a pixel switch. Check its USB cable.")
        .arg(address);
}
// A lifetime test's link lost in a cycle and back again.
inline QString connectionLost(const QString& address) {
    return QStringLiteral("Connection to %1 lost; retrying").arg(address);
}
inline QString connectionRestored(int seconds) {
    return QStringLiteral("Connection restored after %1 s").arg(seconds);
}
// The link stayed lost past the bound: the test ends, and can be resumed into its files.
inline QString connectionGaveOut(const QString& address, const QString& bound, const QString& cause,
                                 bool switchedOff) {
    return QStringLiteral("Lifetime test stopped: the system at %1 did not answer for %2 (%3). %4 The test "
                          "can be resumed once the system answers again.")
        .arg(address, bound, cause,
             switchedOff ? QStringLiteral("The system was switched off.")
                         : QStringLiteral("The system could not be switched off: switch it off by hand."));
}

// --- The lifetime test's pixel rules ---
// The reasons a run record and the plot's legend give.
inline QString shortedReason() {
    return QStringLiteral("shorted");
}
inline QString openReason() {
    return QStringLiteral("open");
}
// A pixel that failed (rather than one that reached its stop level) is told of in red.
inline bool isFailure(const QString& reason) {
    return reason == shortedReason() || reason == openReason();
}
inline QString levelReason(int percent) {
    return QStringLiteral("reached LT%1").arg(percent);
}
// A reading in a line: three significant digits and its unit.
inline QString reading(double value, const QString& unit) {
    return QStringLiteral("%1 %2").arg(QString::number(value, 'g', 3), unit);
}
inline QString switchedOut(int pixel, const QString& reason, const QString& shownBy) {
    return QStringLiteral("Pixel %1 switched out: %2 (%3)").arg(pixel).arg(reason, shownBy);
}
inline QString noReadingTwice(double volts) {
    return QStringLiteral("no reading at %1 in two consecutive cycles")
        .arg(reading(volts, QStringLiteral("V")));
}
inline QString tenTimesFirst(double current, double first) {
    return QStringLiteral("%1, more than 10 times its first reading of %2")
        .arg(reading(current, QStringLiteral("A")), reading(first, QStringLiteral("A")));
}
inline QString pixelOpen(int pixel, double current, double luminance, double firstCurrent,
                         double firstLuminance) {
    return QStringLiteral(
               "Pixel %1 open (%2 and %3 in two consecutive cycles, below 1 % of its first reading of "
               "%4 and %5); it stays measured")
        .arg(pixel)
        .arg(reading(current, QStringLiteral("A")), reading(luminance, QStringLiteral("cd/m²")),
             reading(firstCurrent, QStringLiteral("A")), reading(firstLuminance, QStringLiteral("cd/m²")));
}
inline QString reachedLevel(int pixel, int percent, double hours) {
    return QStringLiteral("Pixel %1 reached LT%2 at %3 h").arg(pixel).arg(percent).arg(hours, 0, 'f', 1);
}

// --- Readings that cannot be trusted (ReadingChecks) ---
// from: where the saturation began, "5.5 V" in a sweep, "1.5 h" into a lifetime test.
inline QString sensorSaturated(int pixel, const QString& from, bool largestRange) {
    if (largestRange)
        return QStringLiteral(
                   "Pixel %1: light sensor saturated from %2, even on the largest illuminance range")
            .arg(pixel)
            .arg(from);
    return QStringLiteral("Pixel %1: light sensor saturated from %2; choose a larger illuminance range")
        .arg(pixel)
        .arg(from);
}
inline QString sweepPosition(double volts) {
    return QStringLiteral("%1 V").arg(QString::number(volts, 'g', 4));
}
inline QString testPosition(double seconds) {
    return QStringLiteral("%1 h").arg(seconds / 3600.0, 0, 'f', 1);
}
inline QString noCurrent(int pixel) {
    return QStringLiteral("Pixel %1 draws no current: check its contact").arg(pixel);
}

// --- Settings a run refuses before any instrument contact ---
inline QString zeroIncrement() {
    return QStringLiteral("Voltage increment cannot be zero.");
}
inline QString equalEnds() {
    return QStringLiteral("Start and end voltage cannot be equal.");
}
inline QString noSuchCurrentRange(int range) {
    return QStringLiteral("Current range %1 does not exist.").arg(range);
}
inline QString noSuchIlluminanceRange(int index) {
    return QStringLiteral("Illuminance range %1 does not exist.").arg(index);
}
inline QString noSuchPixel(int pixel) {
    return QStringLiteral("Pixel %1 does not exist.").arg(pixel);
}
inline QString tooManySweepPoints() {
    return QStringLiteral("The voltage sweep has too many points.");
}
// what: "Start voltage", "End voltage", "Hold voltage"; limit: the panel's bound in volts.
inline QString voltageOutOfRange(const QString& what, double limit) {
    return QStringLiteral("%1 must be a number from %2 V to %3 V.").arg(what).arg(-limit).arg(limit);
}
inline QString badDuration() {
    return QStringLiteral("Duration must be a number of hours, 0 or more.");
}
inline QString noSuchStopLevel(int level) {
    return QStringLiteral("Stop level %1 does not exist: it is 95, 90, 80, 70, 50 or 0 (off).").arg(level);
}
inline QString badInterval() {
    return QStringLiteral("Interval must be a number of minutes, 0 or more.");
}

} // namespace ModelMessages
