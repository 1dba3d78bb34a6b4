/*
 * Turns the RULES section of a settings dictionary into checked rules and back; section() writes
 * both keys, so of() rebuilds equal rules from it.
 */
#include "models/LifetimeRules.h"

#include <algorithm>

#include "common/Errors.h"
#include "models/ModelMessages.h"
#include "models/SettingsDefaults.h"

namespace {
const QString SWITCH_OUT = QStringLiteral("switch_out");
const QString STOP_AT = QStringLiteral("stop_at");

// The fallback dereferences the default, so each key passed here needs one, and std::get throws if
// it is not an int.
int valueOf(const SettingsDict& settings, const QString& key) {
    if (settings.contains(SettingsDefaults::RULES, key))
        return settings.integer(SettingsDefaults::RULES, key);
    return std::get<int>(*SettingsDefaults::absentValue(SettingsDefaults::RULES, key));
}
} // namespace

LifetimeRules LifetimeRules::of(const SettingsDict& settings) {
    LifetimeRules rules;
    rules.switch_out = valueOf(settings, SWITCH_OUT) != 0;
    rules.stop_at = valueOf(settings, STOP_AT);
    // 0 is tested apart because it is not among kStopLevels; 85, for example, is refused.
    if (rules.stop_at != 0 &&
        std::find(kStopLevels.begin(), kStopLevels.end(), rules.stop_at) == kStopLevels.end())
        throw SettingsError(ModelMessages::noSuchStopLevel(rules.stop_at));
    return rules;
}

SettingsDict::Section LifetimeRules::section() const {
    SettingsDict::Section values;
    values.insert(SWITCH_OUT, switch_out ? 1 : 0);
    values.insert(STOP_AT, stop_at);
    return values;
}
