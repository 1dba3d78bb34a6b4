/*
 * Formats numbers as reply text and raw bytes as printable log text. The two floating-point forms
 * share the same treatment of non-finite values and exponents and differ only in precision.
 */
#include "WireFormat.h"

#include <cmath>

#include "common/TextForm.h"

namespace WireFormat {

namespace {
QByteArray dropExponentPlus(QByteArray text) {
    // "1e+20" becomes "1e20"; a negative exponent such as "1e-05" has no plus and stays as it is.
    text.replace("e+", "e");
    return text;
}
} // namespace

QByteArray reading(double value) {
    // NaN and infinity would print as words, not digits, so they go out as 0.
    if (!std::isfinite(value))
        value = 0.0;
    return dropExponentPlus(QByteArray::number(value, 'g', 7));
}

QByteArray exact(double value) {
    if (!std::isfinite(value))
        value = 0.0;
    return dropExponentPlus(QByteArray::fromStdString(TextForm::formatDouble(value)));
}

QByteArray integer(long long value) {
    return QByteArray::number(value);
}

QString escaped(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes) {
        // Where char is signed, byte 0xff would be -1 and print wrongly; as unsigned it is 255 and
        // becomes "\xff".
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == 0)
            out += QStringLiteral("\\0");
        else if (u == '\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || u >= 0x7f)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out;
}

} // namespace WireFormat
