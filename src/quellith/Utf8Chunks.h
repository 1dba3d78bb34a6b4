#pragma once

#include <QByteArray>
#include <QString>

namespace quellith {

// Decodes a reply that arrives in chunks. A character split between two chunks is carried over
// instead of being taken for invalid bytes; anything that is not strict UTF-8 (overlong forms,
// surrogates, code points past U+10FFFF) is refused.
class Utf8Chunks {
public:
    // Appends a chunk. Returns false, and leaves the text as it was, when the chunk holds bytes that
    // can never be valid UTF-8.
    bool append(const QByteArray& chunk);
    // True while the last chunk ended inside a character.
    bool hasPending() const { return !pending_.isEmpty(); }
    const QString& text() const { return text_; }
    qint64 byteCount() const { return byteCount_; }

    // Length of the longest prefix of [data, data+size) made of complete valid characters;
    // *complete tells whether the rest is the valid beginning of a character (true) or invalid.
    static qsizetype validPrefix(const char* data, qsizetype size, bool* restIsIncomplete);

private:
    QString text_;
    QByteArray pending_;
    qint64 byteCount_ = 0;
};

} // namespace quellith
