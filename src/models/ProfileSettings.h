#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "common/SettingsDict.h"
#include "util/IniStore.h"

// Turns a stored profile (texts) into the settings dictionary of a tab, as the tab's panels do when
// a profile is applied: integers as whole numbers, reals rounded to the decimals their box shows,
// the pixel list from "[1, 2, 3]", a missing key taking its panel's default. The panels would clamp
// a value outside a box's range without a word; a profile holding one is refused instead, naming
// the key, so that nothing runs on settings other than those written. The window and quarvel-cli
// check a profile here, every problem at once, before anything of it is applied.
namespace ProfileSettings {

enum class Tab { Characterisation, Lifetime };

struct Overrides {
    QString address;                  // the address is never taken from a profile
    std::optional<QString> directory; // replaces SAVE/directory
    std::optional<QString> device;    // replaces SAVE/device
};

// Every problem that keeps the profile from being applied whole, in file order, each naming its
// section, key and text (and line, when `lines` is given): a section missing, a value that does
// not parse, lies outside its box's range or is not offered, a key that no panel reads. Empty when
// it can be applied.
QStringList problems(const IniStore::Profile& profile, Tab tab, const IniStore::LineNumbers* lines = nullptr);
// The same for a profile as read, the lines the reading skipped first.
QStringList problems(const IniStore::Reading& read, Tab tab);

// A scripted run's settings. Throws SettingsError listing every problem when there is any, and
// for a lifetime test of several pixels with an interval under the minimum of 1 minute (the window
// raises such an interval, saying so; a script runs on what it names or not at all).
SettingsDict fromProfile(const IniStore::Profile& profile, Tab tab, const Overrides& overrides);
SettingsDict fromProfile(const IniStore::Reading& read, Tab tab, const Overrides& overrides);

// "[1, 2, 3]" (blanks optional, "[]" for none), pixels 1 to 12; throws SettingsError otherwise.
// Sorted, no repeats.
QList<int> parsePixelList(const QString& text);

} // namespace ProfileSettings
