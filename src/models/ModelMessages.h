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
inline QString badInterval() {
    return QStringLiteral("Interval must be a number of minutes, 0 or more.");
}

} // namespace ModelMessages
