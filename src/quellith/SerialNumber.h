#pragma once

#include <QString>
#include <QtGlobal>

namespace quellith {

// Fields of the instrument's 48-bit serial number.
struct SerialNumber {
    quint64 board_number = 0;
    quint64 week = 0;
    quint64 year = 0;
    quint64 model = 0;
    quint64 product = 0;

    // Cuts the fields out of the raw number.
    static SerialNumber fromRaw(quint64 raw);
    // Reads the reply to "serial": hexadecimal digits, optionally followed by white space.
    // ConversionError for anything else.
    static SerialNumber fromReply(const QString& reply);
};

} // namespace quellith
