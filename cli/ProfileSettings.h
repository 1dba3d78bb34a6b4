#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "common/SettingsDict.h"
#include "util/IniStore.h"

// Turns a stored profile (texts) into the settings dictionary of a tab, as the tab's panels do when
// a profile is applied: integers as whole numbers, reals rounded to the decimals their box shows,
// the pixel list from "[1, 2, 3]", a missing key taking its panel's default. The panels would clamp
// a value outside a box's range without a word; a scripted run refuses it instead, naming the key,
// so that nothing runs on settings other than those written.
namespace ProfileSettings {

enum class Tab { Characterisation, Lifetime };

struct Overrides {
    QString address;                  // the address is never taken from a profile
    std::optional<QString> directory; // replaces SAVE/directory
    std::optional<QString> device;    // replaces SAVE/device
};

// Throws SettingsError with a message for the user when a section is missing or a value cannot be
// used.
SettingsDict fromProfile(const IniStore::Profile& profile, Tab tab, const Overrides& overrides);

// "[1, 2, 3]" (blanks optional, "[]" for none), pixels 1 to 12; throws SettingsError otherwise.
// Sorted, no repeats.
QList<int> parsePixelList(const QString& text);

} // namespace ProfileSettings
