#pragma once

#include <string>

#include <QString>

// Text forms shared by the instrument link, the CSV writer and the profile store.
namespace TextForm {

// Shortest decimal text that reads back as the same double, laid out as Python's repr():
// fixed notation with at least one digit after the point for decimal exponents -4..15
// ("1.0", "0.0001", "-0.0"), otherwise "d.ddde±XX" ("1e-05", "1e+16"); "inf", "-inf", "nan".
std::string formatDouble(double value);
QString formatDoubleQ(double value);

inline QString formatBool(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace TextForm
