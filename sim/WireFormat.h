#pragma once

#include <QByteArray>
#include <QString>

// Number texts as the instrument puts them on the wire: lower-case "e", no "+" in an exponent,
// never a leading or trailing point, so every reply number fits the link's number pattern.
namespace WireFormat {

// Seven significant digits, as a reading ("0.0025", "2.500001e-06", "4.999987").
QByteArray reading(double value);
// Shortest text that reads back as the same double ("0.1152", "1e-05").
QByteArray exact(double value);
// Integer text.
QByteArray integer(long long value);
// Escapes control and non-ASCII bytes for the command log ("\n", "\0", "\xff").
QString escaped(const QByteArray& bytes);

} // namespace WireFormat
