#include "IniStore.h"

#include <memory>

#include <QTextCodec>
#include <QTextDecoder>

#include "common/Errors.h"
#include "common/Logger.h"

namespace IniStore {

namespace {

const Logger& log() {
    static const Logger logger(QStringLiteral("IniStore"));
    return logger;
}

void requireOneLine(const QString& text, const QString& what) {
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        throw SettingsError(
            QStringLiteral("The %1 \"%2\" holds a line break and cannot be stored in a profile.")
                .arg(what, text));
}

// Text in the system's 8-bit encoding, every byte of it. Qt 5's QByteArray overload stops at the
// first NUL, and a plain UTF-8 decode drops a byte-order mark at the start of each piece: either
// would turn a key such as "\0\0k" or a lone mark into the empty key. (The mark at the start of
// the file is removed before the lines are read.)
QString decoded(const QByteArray& bytes) {
    const std::unique_ptr<QTextDecoder> decoder(
        QTextCodec::codecForLocale()->makeDecoder(QTextCodec::IgnoreHeader));
    return decoder->toUnicode(bytes.constData(), bytes.size());
}

// Where a key line splits into key and value: the first "=" or ":", whichever comes first; -1 when
// the line has neither.
int separatorOf(const QByteArray& line) {
    const int eq = line.indexOf('=');
    const int colon = line.indexOf(':');
    if (eq < 0)
        return colon;
    if (colon < 0)
        return eq;
    return qMin(eq, colon);
}

} // namespace

QByteArray iniText(const SettingsDict& settings) {
    QString out;
    for (const auto& [section, values] : settings) {
        requireOneLine(section, QStringLiteral("section name"));
        out += QLatin1Char('[') + section + QStringLiteral("]\r\n");
        for (const auto& [key, value] : values) {
            const QString text = SettingsDict::toText(value);
            requireOneLine(key, QStringLiteral("key"));
            requireOneLine(text, QStringLiteral("value of %1").arg(key));
            out += key.toLower() + QStringLiteral(" = ") + text + QStringLiteral("\r\n");
        }
        out += QStringLiteral("\r\n");
    }
    return out.toLocal8Bit();
}

Profile parseIni(const QByteArray& text) {
    static const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray input = text.startsWith(bom) ? text.mid(bom.size()) : text;

    Profile profile;
    Section* current = nullptr;
    int firstMalformed = 0;
    int outsideSection = 0;
    int lineNumber = 0;
    // Each line stands alone ("\r\n" ends a line too, as trimming takes the "\r"): no continuation
    // lines, no inline comments, no length limit.
    for (const QByteArray& raw : input.split('\n')) {
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            if (close < 0) {
                firstMalformed = firstMalformed ? firstMalformed : lineNumber;
                current = nullptr; // keys below an unreadable section line belong to no section
                continue;
            }
            current = &profile[decoded(line.mid(1, close - 1))];
            continue;
        }
        const int split = separatorOf(line);
        const QByteArray key = split < 0 ? QByteArray() : line.left(split).trimmed();
        if (key.isEmpty()) {
            firstMalformed = firstMalformed ? firstMalformed : lineNumber;
            continue;
        }
        if (current == nullptr) {
            ++outsideSection;
            continue;
        }
        current->insert(decoded(key).toLower(), decoded(line.mid(split + 1).trimmed()));
    }
    if (firstMalformed != 0)
        log().warning(QStringLiteral("Profile text has a malformed line (first at line %1); it was skipped.")
                          .arg(firstMalformed));
    if (outsideSection > 0)
        log().warning(QStringLiteral("Profile text has %1 key(s) before any section; they were skipped.")
                          .arg(outsideSection));
    return profile;
}

} // namespace IniStore
