#pragma once

#include <variant>

#include <QList>
#include <QMetaType>
#include <QString>

#include "OrderedMap.h"

// One value of the settings dictionary; it keeps the type it was given.
using SettingValue = std::variant<int, double, QString, QList<int>>;

// The settings of one measurement tab: section ("SYSTEM", "IVL", ...) -> key -> value, sections and
// keys in insertion order. A plain value type: copies are independent, so a copy handed to a worker
// thread cannot be changed under it.
class SettingsDict {
public:
    using Section = OrderedMap<QString, SettingValue>;

    void set(const QString& section, const QString& key, SettingValue value);
    void setSection(const QString& section, Section values);

    bool contains(const QString& section) const { return sections_.contains(section); }
    bool contains(const QString& section, const QString& key) const;

    // The stored value; throws SettingsError naming section and key when it is absent.
    const SettingValue& value(const QString& section, const QString& key) const;
    const Section& section(const QString& section) const; // throws SettingsError when absent

    // Typed access. An integer is accepted where a real is asked for; any other mismatch throws
    // SettingsError.
    int integer(const QString& section, const QString& key) const;
    double real(const QString& section, const QString& key) const;
    QString text(const QString& section, const QString& key) const;
    QList<int> intList(const QString& section, const QString& key) const;

    std::vector<QString> sectionNames() const { return sections_.keys(); }
    OrderedMap<QString, Section>::const_iterator begin() const { return sections_.begin(); }
    OrderedMap<QString, Section>::const_iterator end() const { return sections_.end(); }
    bool empty() const { return sections_.empty(); }

    bool operator==(const SettingsDict& other) const { return sections_ == other.sections_; }
    bool operator!=(const SettingsDict& other) const { return !(*this == other); }

    // Text form of a value as profiles and settings files store it: integers in decimal, reals in
    // the shortest round-trip form ("0.1", "1.0"), texts verbatim, lists as "[1, 2, 3]".
    static QString toText(const SettingValue& value);

    // Pixels are numbered 1 to 12: the test board switches twelve.
    static constexpr int MAX_PIXEL = 12;
    // The pixel list from its stored form "[1, 2, 3]" (blanks optional, "[]" for none), ascending,
    // without repeats. Throws ConversionError for any other text or a pixel outside 1 to MAX_PIXEL.
    static QList<int> pixelListFromText(const QString& text);

private:
    OrderedMap<QString, Section> sections_;
};

Q_DECLARE_METATYPE(SettingsDict)
