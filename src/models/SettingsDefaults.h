#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "common/SettingsDict.h"

// The one place that knows which keys each settings section holds, in which order, and their
// values: the value of a freshly built panel ("initial") and the value a panel restores when a
// stored section lacks the key ("absent"; none for keys that are not restored).
class SettingsDefaults {
public:
    struct Entry {
        QString key;
        SettingValue initial;
        std::optional<SettingValue> absent;
    };

    // Section names.
    static const QString SYSTEM;
    static const QString IVL;
    static const QString LIFETIME;
    static const QString DEVICE;
    static const QString SAVE;
    // The lifetime test's pixel rules; a profile without it reads as the defaults.
    static const QString RULES;

    // Sections of each tab's dictionary that a stored profile must hold, in dictionary order.
    static QStringList characterisationSections();
    static QStringList lifetimeSections();
    // Sections after those that a profile may lack: each key then takes its "absent" value.
    static QStringList lifetimeTrailingSections();

    // The keys of a section in order, with their values; empty for an unknown section.
    static QList<Entry> entries(const QString& section);

    static SettingsDict::Section initialSection(const QString& section);
    // The value restored for a key missing from a stored section; nullopt when the key is not
    // restored or unknown.
    static std::optional<SettingValue> absentValue(const QString& section, const QString& key);

    // Whole dictionaries of a freshly built tab.
    static SettingsDict initialCharacterisation();
    static SettingsDict initialLifetime();
};
