#pragma once

#include <array>

#include "common/SettingsDict.h"

// The pixel rules of a lifetime test, from the RULES section of its settings: whether failing
// pixels of a multi-pixel test are switched out, and the luminance level (percent of L0) at which
// each pixel's test stops. A dictionary without the section, or without a key, takes the defaults.
struct LifetimeRules {
    // The levels "Stop each pixel at" offers, in their order; 0 is off.
    static constexpr std::array<int, 5> kStopLevels{95, 90, 80, 70, 50};

    bool switch_out = true;
    int stop_at = 0;

    // Throws SettingsError for a stop level that is not one of kStopLevels or 0.
    static LifetimeRules of(const SettingsDict& settings);
    // Every rule off: the run does exactly what a test without rules does.
    static LifetimeRules off() { return {false, 0}; }
    // The RULES section of these rules.
    SettingsDict::Section section() const;

    bool anyOn() const { return switch_out || stop_at != 0; }
    bool operator==(const LifetimeRules& other) const {
        return switch_out == other.switch_out && stop_at == other.stop_at;
    }
};
