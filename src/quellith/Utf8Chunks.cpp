/*
 * Checks and decodes UTF-8 piece by piece. append() joins the bytes left over from the last chunk
 * to the new one, validPrefix() finds how many of them form whole characters, and the rest waits
 * in pending_.
 */
#include "quellith/Utf8Chunks.h"

namespace quellith {
namespace {

// Number of bytes of the sequence started by lead and the allowed range of its second byte;
// 0 for a byte that cannot start a character.
int sequenceLength(unsigned char lead, unsigned char* secondLow, unsigned char* secondHigh) {
    *secondLow = 0x80;
    *secondHigh = 0xBF;
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out, as they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    // A lower second byte would be overlong: E0 9F BF spells U+07FF, which fits in two bytes.
    if (lead == 0xE0) {
        *secondLow = 0xA0;
        return 3;
    }
    // ED A0 80 would be U+D800, the first surrogate.
    if (lead == 0xED) {
        *secondHigh = 0x9F;
        return 3;
    }
    if (lead >= 0xE1 && lead <= 0xEF)
        return 3;
    if (lead == 0xF0) {
        *secondLow = 0x90;
        return 4;
    }
    // F4 90 80 80 would be U+110000, past the last code point.
    if (lead == 0xF4) {
        *secondHigh = 0x8F;
        return 4;
    }
    if (lead >= 0xF1 && lead <= 0xF3)
        return 4;
    return 0;
}

} // namespace

qsizetype Utf8Chunks::validPrefix(const char* data, qsizetype size, bool* restIsIncomplete) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        unsigned char low = 0;
        unsigned char high = 0;
        const int length = sequenceLength(bytes[i], &low, &high);
        if (length == 0) {
            *restIsIncomplete = false;
            return i;
        }
        for (int k = 1; k < length; ++k) {
            // Reached only if the bytes so far were valid, so for 41 E2 82 the result is 1 with
            // the rest incomplete.
            if (i + k >= size) {
                *restIsIncomplete = true;
                return i;
            }
            const unsigned char b = bytes[i + k];
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi) {
                *restIsIncomplete = false;
                return i;
            }
        }
        i += length;
    }
    *restIsIncomplete = true;
    return size;
}

bool Utf8Chunks::append(const QByteArray& chunk) {
    const QByteArray bytes = pending_ + chunk;
    bool incomplete = false;
    const qsizetype valid = validPrefix(bytes.constData(), bytes.size(), &incomplete);
    if (!incomplete)
        return false;
    text_ += QString::fromUtf8(bytes.constData(), static_cast<int>(valid));
    pending_ = bytes.mid(valid);
    // Counts the new chunk only, since the pending bytes were counted when they arrived.
    byteCount_ += chunk.size();
    return true;
}

} // namespace quellith
