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

// A line as a message quotes it: long lines shortened.
QString shown(const QString& line) {
    constexpr int kLongest = 60;
    return line.size() <= kLongest ? line : line.left(kLongest - 3) + QStringLiteral("...");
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
    return readIni(text).profile;
}

Reading readIni(const QByteArray& text) {
    Reading read;
    Section* current = nullptr;
    OrderedMap<QString, int>* currentLines = nullptr;
    bool underBrokenSection = false;
    int lineNumber = 0;
    const auto skip = [&read, &lineNumber](const QString& line, const QString& why) {
        read.problems << QStringLiteral("Line %1 \"%2\": %3").arg(lineNumber).arg(shown(line), why);
    };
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
                skip(line, QStringLiteral("a section line needs its closing \"]\"."));
                current = nullptr; // keys below an unreadable section line belong to no section
                currentLines = nullptr;
                underBrokenSection = true;
                continue;
            }
            const QString name = line.mid(1, close - 1);
            current = &read.profile[name];
            currentLines = &read.lines[name];
            underBrokenSection = false;
            continue;
        }
        const int split = separatorOf(line);
        const QString key = split < 0 ? QString() : line.left(split).trimmed().toLower();
        if (key.isEmpty()) {
            skip(line, QStringLiteral("not a \"key = value\" line."));
            continue;
        }
        if (current == nullptr) {
            skip(line, underBrokenSection ? QStringLiteral("below an unreadable section line, in no section.")
                                          : QStringLiteral("before any section line."));
            continue;
        }
        current->insert(key, line.mid(split + 1).trimmed());
        currentLines->insert(key, lineNumber);
    }
    for (const QString& problem : read.problems)
        log().warning(QStringLiteral("Profile text skipped: %1").arg(problem));
    return read;
}

} // namespace IniStore
