#pragma once

#include <QVector>

// The set voltages of a sweep's forward leg from start s to end e in steps of d (d already
// pointing from s to e). The list holds ceil((e + d - s) / d) values: s, s + d, and then
// s + k * ((s + d) - s), so it ends on e when the span is a whole number of steps and runs one
// step past e when it is not. The exact doubles matter: they are what the instrument is sent.
// Throws SettingsError when the list would be unreasonably long (or the inputs are not finite).
QVector<double> voltageList(double start, double end, double increment);
