/*
 * Writes a double as the shortest text that reads back the same. std::to_chars() supplies the
 * digits and the decimal exponent, and formatDouble() then places the point and the zeros itself.
 */
#include "TextForm.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace TextForm {

std::string formatDouble(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // -0.0 compares equal to 0.0, so only the sign bit tells them apart.
    if (value == 0.0)
        return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02", then laid out again.
    char buffer[64];
    // The longest such form of a double has 24 characters, so the buffer is large enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);

    const bool negative = sci[0] == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = mantissaStart; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + ePos + 1);

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        if (exponent >= 0) {
            // 123.45 has digits 12345 and exponent 2, so three digits go before the point; 1200.0
            // has digits 12 and exponent 3, so two zeros are filled in.
            const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits + std::string(intDigits - digits.size(), '0') + ".0";
            } else {
                out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
            }
        } else {
            // 0.00012 has digits 12 and exponent -4, so three zeros follow the point.
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    // The exponent gets at least two digits: "1e-05", but "1e+300".
    if (magnitude < 10)
        out += "0";
    out += std::to_string(magnitude);
    return out;
}

QString formatDoubleQ(double value) {
    return QString::fromStdString(formatDouble(value));
}

} // namespace TextForm
