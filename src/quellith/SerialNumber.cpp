/*
 * Turns the instrument's hexadecimal reply into a number and cuts that into bit fields.
 */
#include "quellith/SerialNumber.h"

#include "common/Errors.h"

namespace quellith {

// The fields lie side by side from the lowest bit up, 16, 6, 8, 8 and 10 bits wide; bits above the
// 48th are dropped. For example, 0x450001 gives board_number 1, week 5 and year 1.
SerialNumber SerialNumber::fromRaw(quint64 raw) {
    SerialNumber s;
    s.board_number = raw & 0xFFFFULL;
    s.week = (raw & 0x3F0000ULL) >> 16;
    s.year = (raw & 0x3FC00000ULL) >> 22;
    s.model = (raw & 0x3FC0000000ULL) >> 30;
    s.product = (raw & 0xFFC000000000ULL) >> 38;
    return s;
}

SerialNumber SerialNumber::fromReply(const QString& reply) {
    qsizetype end = reply.size();
    while (end > 0 && reply.at(end - 1).isSpace())
        --end;
    const auto bad = [&reply]() {
        return ConversionError(
            QStringLiteral("The instrument's serial number reply \"%1\" is not a hexadecimal number.")
                .arg(reply.left(40)));
    };
    // Sixteen digits fill 64 bits exactly, so the sum below cannot overflow.
    if (end == 0 || end > 16)
        throw bad();
    quint64 raw = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = reply.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            throw bad();
        raw = raw * 16 + static_cast<quint64>(digit);
    }
    return fromRaw(raw);
}

} // namespace quellith
