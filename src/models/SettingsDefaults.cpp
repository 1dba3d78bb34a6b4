/*
 * Holds one table of settings, keyed by section name, and derives the other results from it.
 * entries() builds a section's rows afresh on each call; initialSection() reads their initial
 * column and absentValue() their absent column. The section lists decide which sections make up a
 * tab, and initialTab() fills them one by one in that order. A new key therefore needs just a row
 * in entries(), while a new section also needs a place in one of the lists.
 */
#include "SettingsDefaults.h"

#include <QDir>

const QString SettingsDefaults::SYSTEM = QStringLiteral("SYSTEM");
const QString SettingsDefaults::IVL = QStringLiteral("IVL");
const QString SettingsDefaults::LIFETIME = QStringLiteral("LIFETIME");
const QString SettingsDefaults::DEVICE = QStringLiteral("DEVICE");
const QString SettingsDefaults::SAVE = QStringLiteral("SAVE");
const QString SettingsDefaults::RULES = QStringLiteral("RULES");

QStringList SettingsDefaults::characterisationSections() {
    return {SYSTEM, IVL, DEVICE, SAVE};
}

QStringList SettingsDefaults::lifetimeSections() {
    return {SYSTEM, LIFETIME, DEVICE, SAVE};
}

QStringList SettingsDefaults::lifetimeTrailingSections() {
    return {RULES};
}

QList<SettingsDefaults::Entry> SettingsDefaults::entries(const QString& section) {
    // Marks rows that have an initial value but no fallback: absentValue() hands this on as an
    // empty optional.
    const std::nullopt_t notRestored = std::nullopt;
    if (section == SYSTEM)
        return {
            {"address", QString(), notRestored},
            {"led_i_range", 0, 0}, // "Autorange"
            {"lux_range", 1, 1},   // "5000 lx"
            {"osr", 5, 5},         // 128 x 2^5 = 4096
        };
    // The two columns differ for end_v and inc_v: a fresh panel gets 1.0 and 0.1, a stored section
    // lacking them gets 2.0 and 0.02. Merging the columns would change how such profiles read.
    if (section == IVL)
        return {
            {"meas_light", 1, 1}, {"start_v", 0.0, 0.0},     {"end_v", 1.0, 2.0},
            {"inc_v", 0.1, 0.02}, {"settle_time", 0.0, 0.0}, {"hysteresis", 0, 0},
        };
    if (section == LIFETIME)
        return {
            {"duration", 24.0, 24.0},
            {"interval", 0.0, 0.0},
            {"hold_v", 1.0, 1.0},
            {"left_axis_label", QStringLiteral("Current"), notRestored},
            {"right_axis_label", QStringLiteral("Luminance"), notRestored},
        };
    if (section == DEVICE)
        return {
            {"pixel_list", QList<int>{1, 2, 3, 4}, QList<int>{1, 2, 3, 4}},
            {"pixel_area", 1.0, 1.0},
            {"inverted", 0, 0},
        };
    if (section == SAVE) {
        // Looked up on every call: the home folder is the user's, not the build's.
        const QString home = QDir::homePath();
        return {
            {"auto_save", 1, 1},
            {"directory", home, home},
            {"device", QStringLiteral("Device 1"), QStringLiteral("Device 1")},
        };
    }
    if (section == RULES)
        return {
            {"switch_out", 1, 1}, // "Switch out failing pixels" checked
            {"stop_at", 0, 0},    // "Stop each pixel at" off; else 95, 90, 80, 70 or 50
        };
    return {};
}

SettingsDict::Section SettingsDefaults::initialSection(const QString& section) {
    SettingsDict::Section values;
    for (const Entry& entry : entries(section))
        values.insert(entry.key, entry.initial);
    return values;
}

std::optional<SettingValue> SettingsDefaults::absentValue(const QString& section, const QString& key) {
    for (const Entry& entry : entries(section))
        if (entry.key == key)
            return entry.absent;
    // Also reached for an unknown section, whose empty table skips the loop.
    return std::nullopt;
}

namespace {
SettingsDict initialTab(const QStringList& sections) {
    SettingsDict dict;
    for (const QString& section : sections)
        dict.setSection(section, SettingsDefaults::initialSection(section));
    return dict;
}
} // namespace

SettingsDict SettingsDefaults::initialCharacterisation() {
    return initialTab(characterisationSections());
}

SettingsDict SettingsDefaults::initialLifetime() {
    // Gives SYSTEM, LIFETIME, DEVICE, SAVE, RULES: a fresh tab holds the trailing section even
    // though a stored profile may lack it.
    return initialTab(lifetimeSections() + lifetimeTrailingSections());
}
