/*
 * Pins down how SettingsDict keeps values by section and key: the order they come back in, which
 * typed reads are accepted, and that copies do not share state. The last two tests need no
 * instance: they call the static toText and pixelListFromText and end with a round trip between
 * them.
 */
#include <gtest/gtest.h>

#include "common/Errors.h"
#include "common/SettingsDict.h"

TEST(SettingsDict, KeepsOrderAndTypes) {
    SettingsDict d;
    d.set("SYSTEM", "address", QString("127.0.0.1"));
    d.set("SYSTEM", "led_i_range", 0);
    d.set("IVL", "start_v", 0.0);
    d.set("DEVICE", "pixel_list", QList<int>{1, 2, 3, 4});
    d.set("SYSTEM", "osr", 5);
    d.set("SYSTEM", "led_i_range", 3); // replaced in place

    ASSERT_EQ(d.sectionNames(), (std::vector<QString>{"SYSTEM", "IVL", "DEVICE"}));
    // osr was set after other sections had begun, yet it joins SYSTEM at the end, while the
    // replaced led_i_range keeps its second place.
    EXPECT_EQ(d.section("SYSTEM").keys(), (std::vector<QString>{"address", "led_i_range", "osr"}));
    EXPECT_EQ(d.integer("SYSTEM", "led_i_range"), 3);
    EXPECT_DOUBLE_EQ(d.real("SYSTEM", "osr"), 5.0); // an integer serves where a real is asked
    EXPECT_EQ(d.intList("DEVICE", "pixel_list"), (QList<int>{1, 2, 3, 4}));
    // The conversion goes one way only: start_v holds the real 0.0 and is refused as an integer,
    // although its value is whole.
    EXPECT_THROW(d.integer("IVL", "start_v"), SettingsError);
    EXPECT_THROW(d.text("IVL", "missing"), SettingsError);
    EXPECT_THROW(d.section("LIFETIME"), SettingsError);
}

TEST(SettingsDict, CopiesAreIndependent) {
    SettingsDict a;
    a.set("SAVE", "device", QString("Device 1"));
    SettingsDict b = a;
    b.set("SAVE", "device", QString("Other"));
    EXPECT_EQ(a.text("SAVE", "device"), "Device 1");
    EXPECT_NE(a, b);
}

TEST(SettingsDict, StoredTextForms) {
    EXPECT_EQ(SettingsDict::toText(5), "5");
    EXPECT_EQ(SettingsDict::toText(0.1), "0.1");
    EXPECT_EQ(SettingsDict::toText(1.0), "1.0");
    EXPECT_EQ(SettingsDict::toText(QString("50% ; x")), "50% ; x");
    EXPECT_EQ(SettingsDict::toText(QList<int>{1, 2, 3}), "[1, 2, 3]");
    EXPECT_EQ(SettingsDict::toText(QList<int>{}), "[]");
}

TEST(SettingsDict, PixelListsReadBackFromTheirStoredForm) {
    // Blanks are ignored, duplicates dropped and numbers sorted, so 12,9,9 reads as 9, 12.
    const std::pair<const char*, QList<int>> good[] = {
        {"[1, 2, 3]", {1, 2, 3}},
        {"[]", {}},
        {" [ 12,9 ,9] ", {9, 12}},
        {"[8]", {8}},
    };
    for (const auto& [text, pixels] : good)
        EXPECT_EQ(SettingsDict::pixelListFromText(text), pixels) << text;
    // 0 and 13 lie just outside the accepted pixels, 1 to 12.
    for (const char* text : {"1, 2", "[0]", "[13]", "[1; 2]", "[1,,2]", "(1)", "[x]", ""})
        EXPECT_THROW(SettingsDict::pixelListFromText(text), ConversionError) << text;
    // What toText writes reads back.
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(SettingsDict::pixelListFromText(SettingsDict::toText(all)), all);
}
