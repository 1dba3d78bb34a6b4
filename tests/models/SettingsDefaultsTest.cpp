// The settings of a freshly built tab and the values restored for absent keys.
#include <gtest/gtest.h>

#include <QDir>

#include "models/SettingsDefaults.h"

namespace {

// Sections and keys are compared as vectors, so their order is checked as well as their names: a
// reordering fails here just as a missing key does.
TEST(SettingsDefaults, FreshCharacterisationTab) {
    const SettingsDict d = SettingsDefaults::initialCharacterisation();
    EXPECT_EQ(d.sectionNames(), (std::vector<QString>{"SYSTEM", "IVL", "DEVICE", "SAVE"}));
    EXPECT_FALSE(d.contains("LIFETIME"));
    EXPECT_EQ(d.section("SYSTEM").keys(),
              (std::vector<QString>{"address", "led_i_range", "lux_range", "osr"}));
    EXPECT_EQ(d.section("IVL").keys(),
              (std::vector<QString>{"meas_light", "start_v", "end_v", "inc_v", "settle_time", "hysteresis"}));
    EXPECT_EQ(d.text("SYSTEM", "address"), "");
    EXPECT_EQ(d.integer("SYSTEM", "led_i_range"), 0);
    EXPECT_EQ(d.integer("SYSTEM", "lux_range"), 1);
    EXPECT_EQ(d.integer("SYSTEM", "osr"), 5);
    EXPECT_EQ(d.integer("IVL", "meas_light"), 1);
    // Reals are reals, not integers that happen to read as reals.
    EXPECT_EQ(d.value("IVL", "start_v"), SettingValue(0.0));
    // A fresh tab starts with an end of 1.0 V and a step of 0.1 V, but absentValue() gives 2.0 and
    // 0.02 for the same keys. The two sets of defaults are separate; changing one must not be
    // carried over to the other.
    EXPECT_EQ(d.value("IVL", "end_v"), SettingValue(1.0));
    EXPECT_EQ(d.value("IVL", "inc_v"), SettingValue(0.1));
    EXPECT_EQ(d.value("IVL", "settle_time"), SettingValue(0.0));
    EXPECT_EQ(d.integer("IVL", "hysteresis"), 0);
    EXPECT_EQ(d.intList("DEVICE", "pixel_list"), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(d.value("DEVICE", "pixel_area"), SettingValue(1.0));
    EXPECT_EQ(d.integer("DEVICE", "inverted"), 0);
    EXPECT_EQ(d.integer("SAVE", "auto_save"), 1);
    // Looked up when the test runs, so the expectation holds for whichever user runs it.
    EXPECT_EQ(d.text("SAVE", "directory"), QDir::homePath());
    EXPECT_EQ(d.text("SAVE", "device"), "Device 1");
}

// Covers what sets this tab apart: LIFETIME in place of IVL, and RULES at the end. The values in
// the shared SYSTEM, DEVICE and SAVE sections are not checked here.
TEST(SettingsDefaults, FreshLifetimeTab) {
    const SettingsDict d = SettingsDefaults::initialLifetime();
    EXPECT_EQ(d.sectionNames(), (std::vector<QString>{"SYSTEM", "LIFETIME", "DEVICE", "SAVE", "RULES"}));
    EXPECT_FALSE(d.contains("IVL"));
    EXPECT_EQ(d.section("RULES").keys(), (std::vector<QString>{"switch_out", "stop_at"}));
    EXPECT_EQ(d.integer("RULES", "switch_out"), 1);
    EXPECT_EQ(d.integer("RULES", "stop_at"), 0);
    EXPECT_EQ(d.section("LIFETIME").keys(), (std::vector<QString>{"duration", "interval", "hold_v",
                                                                  "left_axis_label", "right_axis_label"}));
    // Compared as SettingValue because 24.0 is a whole number: reading it as a number would not
    // show whether it is stored as a real.
    EXPECT_EQ(d.value("LIFETIME", "duration"), SettingValue(24.0));
    EXPECT_EQ(d.value("LIFETIME", "interval"), SettingValue(0.0));
    EXPECT_EQ(d.value("LIFETIME", "hold_v"), SettingValue(1.0));
    // The axis labels have a value in a fresh tab only; absentValue() gives none for them, so they
    // cannot be restored from there.
    EXPECT_EQ(d.text("LIFETIME", "left_axis_label"), "Current");
    EXPECT_EQ(d.text("LIFETIME", "right_axis_label"), "Luminance");
}

// std::nullopt stands for a key without a default. That covers unknown names and also some real
// keys, such as the axis labels, so a caller has to handle an empty result.
TEST(SettingsDefaults, AbsentKeys) {
    struct Case {
        const char* section;
        const char* key;
        std::optional<SettingValue> expected;
    };
    // The literal's type is part of the expectation: 0 is an integer setting and 0.0 a real one.
    // The last row pairs a real key, osr, with an unknown section, which shows that a default
    // belongs to section and key together.
    const std::vector<Case> cases{
        {"SYSTEM", "address", std::nullopt},
        {"SYSTEM", "led_i_range", 0},
        {"SYSTEM", "lux_range", 1},
        {"SYSTEM", "osr", 5},
        {"IVL", "meas_light", 1},
        {"IVL", "start_v", 0.0},
        {"IVL", "end_v", 2.0},
        {"IVL", "inc_v", 0.02},
        {"IVL", "settle_time", 0.0},
        {"IVL", "hysteresis", 0},
        {"LIFETIME", "duration", 24.0},
        {"LIFETIME", "interval", 0.0},
        {"LIFETIME", "hold_v", 1.0},
        {"LIFETIME", "left_axis_label", std::nullopt},
        {"LIFETIME", "right_axis_label", std::nullopt},
        {"DEVICE", "pixel_list", QList<int>{1, 2, 3, 4}},
        {"DEVICE", "pixel_area", 1.0},
        {"DEVICE", "inverted", 0},
        {"SAVE", "auto_save", 1},
        {"SAVE", "directory", QDir::homePath()},
        {"SAVE", "device", QStringLiteral("Device 1")},
        {"RULES", "switch_out", 1},
        {"RULES", "stop_at", 0},
        {"SAVE", "no_such_key", std::nullopt},
        {"NO_SUCH_SECTION", "osr", std::nullopt},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed section and key name
    // the row that failed.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsDefaults::absentValue(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

} // namespace
