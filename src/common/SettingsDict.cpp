/*
 * Stores and looks up typed settings by section and key, turns values into text and reads pixel
 * lists back from it. The typed getters go through value(), which goes through section(), so a
 * missing section or key throws SettingsError before the type is looked at. Text that is no valid
 * pixel list throws ConversionError instead.
 */
#include "SettingsDict.h"

#include <algorithm>

#include "Errors.h"
#include "TextForm.h"

void SettingsDict::set(const QString& section, const QString& key, SettingValue value) {
    sections_[section].insert(key, std::move(value));
}

void SettingsDict::setSection(const QString& section, Section values) {
    sections_.insert(section, std::move(values));
}

// The section is tested first, so at() is reached only for one that exists.
bool SettingsDict::contains(const QString& section, const QString& key) const {
    return sections_.contains(section) && sections_.at(section).contains(key);
}

const SettingsDict::Section& SettingsDict::section(const QString& name) const {
    if (!sections_.contains(name))
        throw SettingsError(QStringLiteral("Settings have no section %1.").arg(name));
    return sections_.at(name);
}

const SettingValue& SettingsDict::value(const QString& sectionName, const QString& key) const {
    const Section& s = section(sectionName);
    if (!s.contains(key))
        throw SettingsError(QStringLiteral("Settings have no key %1 in section %2.").arg(key, sectionName));
    return s.at(key);
}

namespace {
// Being noreturn, this can end a getter that has no value to return.
[[noreturn]] void wrongType(const QString& section, const QString& key, const char* wanted) {
    throw SettingsError(
        QStringLiteral("Setting %1/%2 is not %3.").arg(section, key, QString::fromLatin1(wanted)));
}
} // namespace

// A stored real is refused even when it is whole, such as 2.0; nothing is rounded.
int SettingsDict::integer(const QString& section, const QString& key) const {
    const SettingValue& v = value(section, key);
    if (const int* i = std::get_if<int>(&v))
        return *i;
    wrongType(section, key, "an integer");
}

double SettingsDict::real(const QString& section, const QString& key) const {
    const SettingValue& v = value(section, key);
    if (const double* d = std::get_if<double>(&v))
        return *d;
    // A stored 5 comes back as 5.0; an int fits a double exactly.
    if (const int* i = std::get_if<int>(&v))
        return *i;
    wrongType(section, key, "a number");
}

QString SettingsDict::text(const QString& section, const QString& key) const {
    const SettingValue& v = value(section, key);
    if (const QString* s = std::get_if<QString>(&v))
        return *s;
    wrongType(section, key, "a text");
}

QList<int> SettingsDict::intList(const QString& section, const QString& key) const {
    const SettingValue& v = value(section, key);
    if (const QList<int>* l = std::get_if<QList<int>>(&v))
        return *l;
    wrongType(section, key, "a list of integers");
}

QString SettingsDict::toText(const SettingValue& value) {
    struct Visitor {
        QString operator()(int i) const { return QString::number(i); }
        QString operator()(double d) const { return TextForm::formatDoubleQ(d); }
        QString operator()(const QString& s) const { return s; }
        QString operator()(const QList<int>& list) const {
            QStringList parts;
            for (int i : list)
                parts << QString::number(i);
            return "[" + parts.join(QStringLiteral(", ")) + "]";
        }
    };
    return std::visit(Visitor{}, value);
}

QList<int> SettingsDict::pixelListFromText(const QString& text) {
    const QString t = text.trimmed();
    const QString form = QStringLiteral("not a pixel list such as [1, 2, 3]");
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        throw ConversionError(form);
    // Drops the two brackets: "[3, 1, 3]" leaves "3, 1, 3", which ends as the list 1, 3.
    const QString inner = t.mid(1, t.size() - 2).trimmed();
    QList<int> pixels;
    if (inner.isEmpty())
        return pixels;
    for (const QString& part : inner.split(QLatin1Char(','))) {
        bool ok = false;
        // An empty part, as in "[1,,2]" or "[1,]", fails here too.
        const int pixel = part.trimmed().toInt(&ok);
        if (!ok)
            throw ConversionError(form);
        if (pixel < 1 || pixel > MAX_PIXEL)
            throw ConversionError(QStringLiteral("pixel %1 is outside 1 to %2").arg(pixel).arg(MAX_PIXEL));
        // The range check above keeps the list to at most MAX_PIXEL entries, so a linear search is
        // enough.
        if (!pixels.contains(pixel))
            pixels.append(pixel);
    }
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}
