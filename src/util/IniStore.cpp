#include "IniStore.h"

#include <QTextCodec>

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

// The whole text, decoded from the system's 8-bit encoding in one go, so that every line break
// stays a line break: bytes that are not valid in the encoding become U+FFFD in place, NUL bytes
// stay (Qt 5's QByteArray overload would stop at the first), and a byte-order mark that starts
// the file is dropped while one inside it stays a character.
QString decoded(QByteArray bytes) {
    static const QByteArray utf8Mark("\xEF\xBB\xBF"); // also in files of an 8-bit code page
    if (bytes.startsWith(utf8Mark))
        bytes.remove(0, utf8Mark.size());
    QString text = QTextCodec::codecForLocale()->toUnicode(bytes.constData(), bytes.size());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Where a key line splits into key and value: the first "=" or ":", whichever comes first; -1 when
// the line has neither.
int separatorOf(const QString& line) {
    const int eq = line.indexOf(QLatin1Char('='));
    const int colon = line.indexOf(QLatin1Char(':'));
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
    Profile profile;
    Section* current = nullptr;
    int firstMalformed = 0;
    int outsideSection = 0;
    int lineNumber = 0;
    // Each line stands alone ("\r\n" ends a line too, as trimming takes the "\r"): no continuation
    // lines, no inline comments, no length limit. Blanks are white space as Unicode has it, as in
    // other INI readers that work on text (configparser).
    for (const QString& raw : decoded(text).split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            if (close < 0) {
                firstMalformed = firstMalformed ? firstMalformed : lineNumber;
                current = nullptr; // keys below an unreadable section line belong to no section
                continue;
            }
            current = &profile[line.mid(1, close - 1)];
            continue;
        }
        const int split = separatorOf(line);
        const QString key = split < 0 ? QString() : line.left(split).trimmed().toLower();
        if (key.isEmpty()) {
            firstMalformed = firstMalformed ? firstMalformed : lineNumber;
            continue;
        }
        if (current == nullptr) {
            ++outsideSection;
            continue;
        }
        current->insert(key, line.mid(split + 1).trimmed());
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
