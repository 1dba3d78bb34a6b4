// Icons by name from the embedded icon fonts: the names the menu uses, unknown names, glyphs
// present in the fonts, and drawing at any size in the given colour.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include "util/IconFont.h"

namespace {

using IconFont::Set;

// One case of the name test: the name looked up in a set and the code point it must give. Values
// such as 0xF0450 do not fit in 16 bits, hence char32_t.
struct NamedIcon {
    Set set;
    const char* name;
    char32_t codepoint;
};

class IconFontNames : public ::testing::TestWithParam<NamedIcon> {};

TEST_P(IconFontNames, ResolveToGlyphsOfTheirFont) {
    const NamedIcon c = GetParam();
    const auto cp = IconFont::codepoint(c.set, QString::fromLatin1(c.name));
    // Stops the case here when the name is unknown, since the lines below dereference the
    // optional.
    ASSERT_TRUE(cp.has_value()) << c.name;
    EXPECT_EQ(*cp, c.codepoint) << c.name;
    QFont font(IconFont::family(c.set));
    // Without merging, Qt cannot borrow a missing glyph from another font, so the check below
    // speaks for this family alone.
    font.setStyleStrategy(QFont::NoFontMerging);
    EXPECT_TRUE(QFontMetrics(font).inFontUcs4(*cp)) << c.name;
}

// The menu's icons (code points as the packages publish them).
INSTANTIATE_TEST_SUITE_P(Menu, IconFontNames,
                         ::testing::Values(NamedIcon{Set::MaterialDesign, "refresh", 0xF0450},
                                           NamedIcon{Set::MaterialDesign, "close-thick", 0xF1398},
                                           NamedIcon{Set::MaterialDesign, "help-circle-outline", 0xF0625},
                                           NamedIcon{Set::MaterialDesign, "note-text-outline", 0xF11D7},
                                           NamedIcon{Set::MaterialDesign, "information-outline", 0xF02FD},
                                           NamedIcon{Set::PhosphorBold, "arrows-clockwise", 0xE094},
                                           NamedIcon{Set::Phosphor, "arrows-clockwise", 0xE094}));

TEST(IconFont, FamiliesAndUnknownNames) {
    EXPECT_EQ(IconFont::family(Set::MaterialDesign), "Material Design Icons");
    EXPECT_FALSE(IconFont::family(Set::PhosphorBold).isEmpty());
    EXPECT_FALSE(IconFont::codepoint(Set::MaterialDesign, "no-such-icon").has_value());
    EXPECT_FALSE(IconFont::codepoint(Set::MaterialDesign, "").has_value());
    EXPECT_FALSE(IconFont::codepoint(Set::PhosphorBold, "refreshx").has_value());
    // An unknown name gives a null icon, which a caller can test for.
    EXPECT_TRUE(IconFont::icon(Set::MaterialDesign, "no-such-icon").isNull());
}

// Counts fully opaque pixels only, so smoothed edges are left out and a picture faded throughout
// counts as 0. When given, seen ends up with the colour of the last opaque pixel, row by row, and
// is left untouched if there is none.
int paintedPixels(const QImage& image, QColor* seen = nullptr) {
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255) {
                ++painted;
                if (seen)
                    *seen = c;
            }
        }
    return painted;
}

TEST(IconFont, DrawsScaledInTheGivenColour) {
    const QIcon icon = IconFont::icon(Set::MaterialDesign, "close-thick", QColor(0xAC, 0x1B, 0x2C));
    ASSERT_FALSE(icon.isNull());
    QColor seen;
    const int small = paintedPixels(icon.pixmap(16, 16).toImage(), &seen);
    const int large = paintedPixels(icon.pixmap(64, 64).toImage());
    EXPECT_GT(small, 10);
    // With 20 opaque pixels at the small size, more than 160 are needed at the large one, so a
    // small picture merely centred in a larger pixmap would fail.
    EXPECT_GT(large, small * 8); // 16 times the area
    // Exact equality holds because the sampled pixel is opaque and so has no background mixed in.
    EXPECT_EQ(seen, QColor(0xAC, 0x1B, 0x2C));
    // Disabled icons are drawn faded.
    EXPECT_EQ(paintedPixels(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage()), 0);
}

} // namespace
