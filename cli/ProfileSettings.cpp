/*
 * Turns a stored profile into the settings dictionary of a run and throws SettingsError for what
 * it cannot use. fromProfile walks the default entries of the tab's sections, so a profile key
 * without such an entry is ignored; the entry's initial value also fixes the type into which
 * convert parses the stored text. Overrides go in after the sections, and the check that ties the
 * interval to the number of pixels comes last, on the finished values. The first refusal ends the
 * conversion with no partial result.
 */
#include "ProfileSettings.h"

#include <algorithm>
#include <cmath>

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

// Both ends of a range are allowed. A key without a row here is converted with neither a range
// check nor rounding, and the lookup compares section and key exactly, including case, so a
// misspelt row has no effect.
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

[[noreturn]] void refuse(const QString& section, const QString& key, const QString& text,
                         const QString& why) {
    // The four texts are filled in by one arg call, so a percent sign in the user's text is not
    // taken for a place marker.
    throw SettingsError(QStringLiteral("[%1] %2 = %3: %4").arg(section, key, text, why));
}

// The alternative held by like selects the parser; its value is not used. Code after each refuse
// call relies on refuse never returning.
SettingValue convert(const QString& section, const QString& key, const QString& text,
                     const SettingValue& like) {
    const Limit* limit = limitOf(section, key);
    if (std::holds_alternative<int>(like)) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok)
            refuse(section, key, text, QStringLiteral("not a whole number"));
        if (limit && (value < limit->minimum || value > limit->maximum))
            refuse(section, key, text,
                   QStringLiteral("outside %1 to %2").arg(limit->minimum).arg(limit->maximum));
        return value;
    }
    if (std::holds_alternative<double>(like)) {
        bool ok = false;
        double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            refuse(section, key, text, QStringLiteral("not a number"));
        // Rounding comes before the range check: with 2 decimals and a maximum of 10.5, 10.504
        // becomes 10.5 and passes, while 10.506 becomes 10.51 and is refused.
        if (limit) {
            // As the box shows it: rounded to its decimals.
            value = QString::number(value, 'f', limit->decimals).toDouble();
            if (value < limit->minimum || value > limit->maximum)
                refuse(section, key, text,
                       QStringLiteral("outside %1 to %2")
                           .arg(TextForm::formatDoubleQ(limit->minimum),
                                TextForm::formatDoubleQ(limit->maximum)));
        }
        return value;
    }
    if (std::holds_alternative<QList<int>>(like)) {
        try {
            return parsePixelList(text);
        } catch (const SettingsError& e) {
            // Thrown anew so that the message names the section and key, which parsePixelList does
            // not know.
            refuse(section, key, text, QString::fromUtf8(e.what()));
        }
    }
    // Text settings are kept as stored, without trimming.
    return text;
}

} // namespace

QList<int> parsePixelList(const QString& text) {
    try {
        return SettingsDict::pixelListFromText(text);
    } catch (const ConversionError& e) {
        throw SettingsError(QString::fromUtf8(e.what()));
    }
}

SettingsDict fromProfile(const IniStore::Profile& profile, Tab tab, const Overrides& overrides) {
    const QStringList sections = tab == Tab::Characterisation ? SettingsDefaults::characterisationSections()
                                                              : SettingsDefaults::lifetimeSections();
    const QStringList trailing =
        tab == Tab::Lifetime ? SettingsDefaults::lifetimeTrailingSections() : QStringList();
    SettingsDict dict;
    for (const QString& section : sections + trailing) {
        if (!profile.contains(section) && !trailing.contains(section))
            throw SettingsError(QStringLiteral("The profile has no [%1] section.").arg(section));
        // A trailing section the profile lacks reads as its defaults.
        const IniStore::Section stored =
            profile.contains(section) ? profile.at(section) : IniStore::Section();
        for (const SettingsDefaults::Entry& entry : SettingsDefaults::entries(section)) {
            // An empty optional marks a key that keeps its initial value even when the profile
            // stores one. Otherwise the stored text wins, and the value held here stands in only
            // when the key is missing.
            const std::optional<SettingValue> absent = SettingsDefaults::absentValue(section, entry.key);
            SettingValue value = entry.initial;
            if (!absent) {
                // Not restored from a profile (address, axis choices): the panel keeps its value.
            } else if (stored.contains(entry.key)) {
                value = convert(section, entry.key, stored.at(entry.key), entry.initial);
            } else {
                value = *absent;
            }
            dict.set(section, entry.key, value);
        }
    }

    // Set after the loop, so that overrides replace what the sections gave. The address is
    // replaced in every case, the directory and device only when given. None of them passes
    // through convert.
    dict.set(SettingsDefaults::SYSTEM, QStringLiteral("address"), overrides.address);
    if (overrides.directory)
        dict.set(SettingsDefaults::SAVE, QStringLiteral("directory"), *overrides.directory);
    if (overrides.device)
        dict.set(SettingsDefaults::SAVE, QStringLiteral("device"), *overrides.device);

    // The one minimum the panels tie to another setting that a scripted run keeps: several pixels
    // are never cycled back to back. (The settle-time minimum of an illuminance range is applied
    // by the panel only when the range is changed, so a fresh tab runs below it; it is not checked.)
    if (tab == Tab::Lifetime) {
        LifetimeRules::of(dict); // a stop level the panel does not offer
        // The interval is already rounded here: with two pixels 0.996 has become 1 and passes,
        // while 0.99 is refused. With one pixel even 0 is accepted.
        const double interval = dict.real(SettingsDefaults::LIFETIME, "interval");
        if (dict.intList(SettingsDefaults::DEVICE, "pixel_list").size() > 1 && interval < 1.0)
            refuse(SettingsDefaults::LIFETIME, "interval", TextForm::formatDoubleQ(interval),
                   QStringLiteral("below the minimum of 1 minute for more than one pixel"));
    }
    return dict;
}

} // namespace ProfileSettings
