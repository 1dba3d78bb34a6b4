// Replies are whatever a peer sends: the chunked decoding, the "auto" conversion and the serial
// number reader must take any bytes without crashing, and keep their promises on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "common/Errors.h"
#include "quellith/Reply.h"
#include "quellith/SerialNumber.h"
#include "quellith/Utf8Chunks.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));

    // Decoding in two chunks split anywhere gives the same verdict and text as in one piece.
    quellith::Utf8Chunks whole;
    const bool wholeOk = whole.append(bytes) && !whole.hasPending();
    const int split = size == 0 ? 0 : data[0] % static_cast<int>(size + 1);
    quellith::Utf8Chunks parts;
    const bool partsOk =
        parts.append(bytes.left(split)) && parts.append(bytes.mid(split)) && !parts.hasPending();
    check(wholeOk == partsOk);
    if (wholeOk) {
        check(whole.text() == parts.text());
        check(whole.text() == QString::fromUtf8(bytes.constData(), bytes.size()));
    }

    const QString text = wholeOk ? whole.text() : QString::fromLatin1(bytes.constData(), bytes.size());
    try {
        const quellith::Reply reply = quellith::convertAuto(text);
        if (const auto* matrix = std::get_if<quellith::Matrix>(&reply)) {
            check(!matrix->isEmpty());
            for (const auto& row : *matrix)
                check(row.size() >= 2);
        }
        if (const auto* array = std::get_if<QVector<double>>(&reply))
            check(!array->isEmpty());
        // Text without a line end comes back unchanged.
        if (!text.contains(QLatin1Char('\n')) && quellith::isText(reply) &&
            !text.startsWith(QLatin1Char('[')))
            check(quellith::textOf(reply) == text);
    } catch (const ConversionError&) {
    }
    try {
        const quellith::SerialNumber s = quellith::SerialNumber::fromReply(text);
        check(s.board_number <= 0xFFFF && s.week <= 0x3F && s.year <= 0xFF && s.model <= 0xFF &&
              s.product <= 0x3FF);
    } catch (const ConversionError&) {
    }
    return 0;
}
