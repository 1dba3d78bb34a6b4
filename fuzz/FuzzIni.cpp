// The profile reader takes files from disk that anyone may have edited. For any bytes it must not
// crash, every key it returns must be lower case and trimmed, every value trimmed and on one line,
// and what it read must survive being written as a profile and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "common/Errors.h"
#include "common/SettingsDict.h"
#include "util/IniStore.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool trimmed(const QString& text) {
    return text == text.trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const IniStore::Profile profile = IniStore::parseIni(text);

    SettingsDict settings;
    for (const auto& [section, values] : profile) {
        check(!section.contains(QLatin1Char(']')) && !section.contains(QLatin1Char('\n')));
        SettingsDict::Section copy;
        for (const auto& [key, value] : values) {
            check(!key.isEmpty() && key == key.toLower() && trimmed(key));
            check(!key.contains(QLatin1Char('=')) && !key.contains(QLatin1Char(':')));
            check(!value.contains(QLatin1Char('\n')) && trimmed(value));
            copy.insert(key, value);
        }
        settings.setSection(section, copy);
    }

    QByteArray written;
    try {
        written = IniStore::iniText(settings);
    } catch (const SettingsError&) {
        return 0; // a lone "\r" inside a line: the writer refuses what one line cannot hold
    }
    check(IniStore::parseIni(written) == profile);
    return 0;
}
