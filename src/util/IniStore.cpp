#include "IniStore.h"

#include <ini.h>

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

// libinih sees only a skeleton of the text: every section name, key and value is replaced by a short
// token and the real texts are looked up again in the handler. libinih thereby decides the structure
// of the file (sections, key lines, comments, malformed lines) while the texts themselves never pass
// through its fixed line buffer (which cuts lines at 200 characters), its inline-comment rule (which
// cuts a value at " ;") or its continuation rule (which glues an indented line onto the value above).
struct Skeleton {
    QByteArray text;
    QVector<QByteArray> sections;
    QVector<QPair<QByteArray, QByteArray>> entries;
};

Skeleton skeletonOf(QByteArray input) {
    static const QByteArray bom("\xEF\xBB\xBF");
    if (input.startsWith(bom))
        input.remove(0, bom.size());

    Skeleton s;
    const QList<QByteArray> lines = input.split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) {
            s.text += '\n';
        } else if (line.startsWith('#') || line.startsWith(';')) {
            s.text += "#\n";
        } else if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            if (close < 0) {
                s.text += "!\n"; // libinih reports it as a malformed line
                continue;
            }
            s.text += "[s" + QByteArray::number(s.sections.size()) + "]\n";
            s.sections.append(line.mid(1, close - 1));
        } else {
            const int eq = line.indexOf('=');
            const int colon = line.indexOf(':');
            const int split = eq < 0 ? colon : (colon < 0 ? eq : qMin(eq, colon));
            if (split < 0) {
                s.text += "!\n";
                continue;
            }
            const QByteArray key = line.left(split).trimmed();
            const QByteArray value = line.mid(split + 1).trimmed();
            if (key.isEmpty()) {
                s.text += "!\n";
                continue;
            }
            s.text += "k" + QByteArray::number(s.entries.size()) + "=v\n";
            s.entries.append({key, value});
        }
    }
    return s;
}

struct HandlerState {
    const Skeleton* skeleton;
    Profile profile;
    int outsideSection = 0;
};

int handler(void* user, const char* section, const char* name, const char* /*value*/) {
    auto* state = static_cast<HandlerState*>(user);
    const QByteArray sectionToken(section);
    const QByteArray nameToken(name);
    bool ok = false;
    const int entry = nameToken.mid(1).toInt(&ok);
    if (!ok || entry < 0 || entry >= state->skeleton->entries.size())
        return 0;
    if (!sectionToken.startsWith('s')) {
        ++state->outsideSection;
        return 1;
    }
    const int sectionIndex = sectionToken.mid(1).toInt(&ok);
    if (!ok || sectionIndex < 0 || sectionIndex >= state->skeleton->sections.size())
        return 0;
    const auto& [key, value] = state->skeleton->entries.at(entry);
    const QString sectionName = QString::fromLocal8Bit(state->skeleton->sections.at(sectionIndex));
    state->profile[sectionName].insert(QString::fromLocal8Bit(key).toLower(), QString::fromLocal8Bit(value));
    return 1;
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
    const Skeleton skeleton = skeletonOf(text);
    HandlerState state{&skeleton, {}, 0};
    const int firstError = ini_parse_string(skeleton.text.constData(), handler, &state);
    if (firstError != 0)
        log().warning(QStringLiteral("Profile text has a malformed line (first at line %1); it was skipped.")
                          .arg(firstError));
    if (state.outsideSection > 0)
        log().warning(QStringLiteral("Profile text has %1 key(s) before any section; they were skipped.")
                          .arg(state.outsideSection));
    return state.profile;
}

} // namespace IniStore
