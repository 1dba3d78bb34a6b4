#pragma once

#include <QVector>

// The largest output voltage magnitude the panels allow; no set voltage beyond it is ever sent.
inline constexpr double kVoltageLimit = 10.5;

// The set voltages of a sweep's forward leg from start s to end e in steps of d (d already
// pointing from s to e). The values are s, s + d, and then s + k * ((s + d) - s); the exact
// doubles matter, they are what the instrument is sent. How many:
// - when (e - s) / d is a whole number m, to within 1e-9 of m (relative), m + 1 values, so the
//   list ends on e (or within rounding of it) and rounding never adds a value past it;
// - otherwise ceil((e + d - s) / d) values: the list runs one step past e.
// The list then stops before the first value beyond +-kVoltageLimit; a value within rounding of
// the limit (the same 1e-9) is sent as the limit itself.
// Throws SettingsError when the list would be unreasonably long (or the inputs are not finite).
QVector<double> voltageList(double start, double end, double increment);
