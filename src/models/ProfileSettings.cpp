#include "models/ProfileSettings.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/Errors.h"
#include "common/TextForm.h"
#include "models/LifetimeRules.h"
#include "models/SettingsDefaults.h"

namespace ProfileSettings {

namespace {

// Range and shown decimals of each numeric box (whole-number keys have 0 decimals).
struct Limit {
    const char* section;
    const char* key;
    double minimum;
    double maximum;
    int decimals;
};

constexpr Limit kLimits[] = {
    {"SYSTEM", "led_i_range", 0, 5, 0},
    {"SYSTEM", "lux_range", 0, 2, 0},
    {"SYSTEM", "osr", 0, 8, 0},
    {"IVL", "meas_light", 0, 1, 0},
    {"IVL", "start_v", -10.5, 10.5, 2},
    {"IVL", "end_v", -10.5, 10.5, 2},
    {"IVL", "inc_v", -10.5, 10.5, 3},
    {"IVL", "settle_time", 0, 100, 3},
    {"IVL", "hysteresis", 0, 1, 0},
    {"LIFETIME", "duration", 0, 10000, 2},
    {"LIFETIME", "interval", 0, 99.99, 2},
    {"LIFETIME", "hold_v", -10.5, 10.5, 2},
    {"DEVICE", "pixel_area", 0.0001, 10000, 4},
    {"DEVICE", "inverted", 0, 1, 0},
    {"SAVE", "auto_save", 0, 1, 0},
    {"RULES", "switch_out", 0, 1, 0},
};

const Limit* limitOf(const QString& section, const QString& key) {
    for (const Limit& limit : kLimits)
        if (section == QLatin1String(limit.section) && key == QLatin1String(limit.key))
            return &limit;
    return nullptr;
}

// Where a key stands, for the message: " (line 7)", or nothing when unknown.
QString lineOf(const IniStore::LineNumbers* lines, const QString& section, const QString& key) {
    if (!lines || !lines->contains(section) || !lines->at(section).contains(key))
        return QString();
    return QStringLiteral(" (line %1)").arg(lines->at(section).at(key));
}

// A value that cannot be used, as the user reads it.
struct Refusal {
    QString why;
};

[[noreturn]] void refuse(const QString& why) {
    throw Refusal{why};
}

SettingValue convert(const QString& section, const QString& key, const QString& text,
                     const SettingValue& like) {
    const Limit* limit = limitOf(section, key);
    if (std::holds_alternative<int>(like)) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok)
            refuse(QStringLiteral("not a whole number"));
        if (limit && (value < limit->minimum || value > limit->maximum))
            refuse(QStringLiteral("outside %1 to %2").arg(limit->minimum).arg(limit->maximum));
        return value;
    }
    if (std::holds_alternative<double>(like)) {
        bool ok = false;
        double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            refuse(QStringLiteral("not a number"));
        if (limit) {
            // As the box shows it: rounded to its decimals.
            value = QString::number(value, 'f', limit->decimals).toDouble();
            if (value < limit->minimum || value > limit->maximum)
                refuse(QStringLiteral("outside %1 to %2")
                           .arg(TextForm::formatDoubleQ(limit->minimum),
                                TextForm::formatDoubleQ(limit->maximum)));
        }
        return value;
    }
    if (std::holds_alternative<QList<int>>(like)) {
        try {
            return parsePixelList(text);
        } catch (const SettingsError& e) {
            refuse(QString::fromUtf8(e.what()));
        }
    }
    return text;
}

// The dictionary a profile gives, each value that cannot be used keeping its panel's default and
// its problem added to `found`.
SettingsDict readSettings(const IniStore::Profile& profile, Tab tab, const IniStore::LineNumbers* lines,
                          QStringList& found) {
    const QStringList sections = tab == Tab::Characterisation ? SettingsDefaults::characterisationSections()
                                                              : SettingsDefaults::lifetimeSections();
    const QStringList trailing =
        tab == Tab::Lifetime ? SettingsDefaults::lifetimeTrailingSections() : QStringList();
    SettingsDict dict;
    for (const QString& section : sections + trailing) {
        if (!profile.contains(section) && !trailing.contains(section))
            found << QStringLiteral("The profile has no [%1] section.").arg(section);
        // A trailing section the profile lacks reads as its defaults.
        const IniStore::Section stored =
            profile.contains(section) ? profile.at(section) : IniStore::Section();
        const QList<SettingsDefaults::Entry> entries = SettingsDefaults::entries(section);
        std::map<QString, QString> refused; // key -> why
        for (const SettingsDefaults::Entry& entry : entries) {
            const std::optional<SettingValue> absent = SettingsDefaults::absentValue(section, entry.key);
            SettingValue value = entry.initial;
            if (!absent) {
                // Not restored from a profile (address, axis choices): the panel keeps its value.
            } else if (stored.contains(entry.key)) {
                try {
                    value = convert(section, entry.key, stored.at(entry.key), entry.initial);
                } catch (const Refusal& refusal) {
                    refused[entry.key] = refusal.why;
                    value = *absent;
                }
            } else {
                value = *absent;
            }
            dict.set(section, entry.key, value);
        }
        // In the order of the file.
        for (const auto& [key, text] : stored) {
            const bool known = std::any_of(entries.begin(), entries.end(),
                                           [&key](const SettingsDefaults::Entry& e) { return e.key == key; });
            const auto why = refused.find(key);
            if (known && why == refused.end())
                continue;
            found << QStringLiteral("[%1] %2 = %3%4: %5.")
                         .arg(section, key, text, lineOf(lines, section, key),
                              known ? why->second : QStringLiteral("no such setting"));
        }
    }
    if (tab == Tab::Lifetime) {
        try {
            LifetimeRules::of(dict); // a stop level the panel does not offer
        } catch (const SettingsError& e) {
            const QString stop_at = QStringLiteral("stop_at");
            found << QStringLiteral("[%1] %2%3: %4")
                         .arg(SettingsDefaults::RULES, stop_at,
                              lineOf(lines, SettingsDefaults::RULES, stop_at), QString::fromUtf8(e.what()));
        }
    }
    return dict;
}

} // namespace

QList<int> parsePixelList(const QString& text) {
    try {
        return SettingsDict::pixelListFromText(text);
    } catch (const ConversionError& e) {
        throw SettingsError(QString::fromUtf8(e.what()));
    }
}

QStringList problems(const IniStore::Profile& profile, Tab tab, const IniStore::LineNumbers* lines) {
    QStringList found;
    readSettings(profile, tab, lines, found);
    return found;
}

QStringList problems(const IniStore::Reading& reading, Tab tab) {
    return reading.problems + problems(reading.profile, tab, &reading.lines);
}

namespace {

SettingsDict runSettings(const IniStore::Profile& profile, Tab tab, const Overrides& overrides,
                         QStringList found, const IniStore::LineNumbers* lines) {
    SettingsDict dict = readSettings(profile, tab, lines, found);
    if (!found.isEmpty())
        throw SettingsError(found.join(QLatin1Char(' ')));

    dict.set(SettingsDefaults::SYSTEM, QStringLiteral("address"), overrides.address);
    if (overrides.directory)
        dict.set(SettingsDefaults::SAVE, QStringLiteral("directory"), *overrides.directory);
    if (overrides.device)
        dict.set(SettingsDefaults::SAVE, QStringLiteral("device"), *overrides.device);

    // The one minimum the panels tie to another setting that a scripted run keeps: several pixels
    // are never cycled back to back. (The settle-time minimum of an illuminance range is applied
    // by the panel only when the range is changed, so a fresh tab runs below it; it is not checked.)
    if (tab == Tab::Lifetime) {
        const double interval = dict.real(SettingsDefaults::LIFETIME, "interval");
        if (dict.intList(SettingsDefaults::DEVICE, "pixel_list").size() > 1 && interval < 1.0)
            throw SettingsError(
                QStringLiteral("[%1] interval = %2%3: below the minimum of 1 minute for more than one pixel.")
                    .arg(SettingsDefaults::LIFETIME, TextForm::formatDoubleQ(interval),
                         lineOf(lines, SettingsDefaults::LIFETIME, QStringLiteral("interval"))));
    }
    return dict;
}

} // namespace

SettingsDict fromProfile(const IniStore::Profile& profile, Tab tab, const Overrides& overrides) {
    return runSettings(profile, tab, overrides, {}, nullptr);
}

SettingsDict fromProfile(const IniStore::Reading& reading, Tab tab, const Overrides& overrides) {
    return runSettings(reading.profile, tab, overrides, reading.problems, &reading.lines);
}

} // namespace ProfileSettings
