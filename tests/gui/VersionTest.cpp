// PEP 440: normal forms of the accepted spellings, rejection of invalid text, and the ordering.
#include <gtest/gtest.h>

#include "gui/Version.h"

namespace {

struct NormalCase {
    const char* text;
    const char* normalized; // nullptr: not a valid version
};

class VersionNormalTest : public ::testing::TestWithParam<NormalCase> {};

// Each row is parsed once; a null normalized text demands rejection, any other must match exactly.
// Accepted rows then have their normal form parsed again, which must reproduce itself.
TEST_P(VersionNormalTest, NormalisesOrRejects) {
    const NormalCase c = GetParam();
    const auto version = Version::parse(QString::fromUtf8(c.text));
    if (!c.normalized) {
        // The message is evaluated only when the expectation fails, which is when version holds a
        // value, so the dereference never meets an empty optional.
        EXPECT_FALSE(version.has_value()) << c.text << " parsed as " << version->normalized().toStdString();
        return;
    }
    ASSERT_TRUE(version.has_value()) << c.text;
    EXPECT_EQ(version->normalized().toStdString(), c.normalized) << c.text;
    // The normal form is a fixed point.
    EXPECT_EQ(Version::parse(version->normalized())->normalized(), version->normalized());
}

// A marker without a number counts as 0, so "1.0alpha" becomes 1.0a0, and a bare "-1" after the
// release means post1. Leading zeros go, as in "01!007.08" to 1!7.8, but zero parts stay:
// "1.0.0000" keeps three parts. The 30-digit row exceeds 64 bits, so parts cannot be held in a
// plain integer.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionNormalTest,
    ::testing::Values(
        NormalCase{"2.4.7", "2.4.7"}, NormalCase{"  2.4.7\r\n", "2.4.7"}, NormalCase{"v3.1.0", "3.1.0"},
        NormalCase{"V1.0", "1.0"}, NormalCase{"3.1.0.beta1", "3.1.0b1"}, NormalCase{"3.1.0-beta1", "3.1.0b1"},
        NormalCase{"3.1.0-rc1", "3.1.0rc1"}, NormalCase{"3.1.0.rc.1", "3.1.0rc1"},
        NormalCase{"1.0alpha", "1.0a0"}, NormalCase{"1.0A2", "1.0a2"}, NormalCase{"1.0c3", "1.0rc3"},
        NormalCase{"1.0pre2", "1.0rc2"}, NormalCase{"1.0preview2", "1.0rc2"}, NormalCase{"1.0-b_2", "1.0b2"},
        NormalCase{"1.0-1", "1.0.post1"}, NormalCase{"1.0post", "1.0.post0"},
        NormalCase{"1.0.rev3", "1.0.post3"}, NormalCase{"1.0r4", "1.0.post4"},
        NormalCase{"1.0_post_5", "1.0.post5"}, NormalCase{"1.0dev", "1.0.dev0"},
        NormalCase{"1.0-dev.7", "1.0.dev7"}, NormalCase{"1.0a1.post2.dev3", "1.0a1.post2.dev3"},
        NormalCase{"2!1.0", "2!1.0"}, NormalCase{"0!1.0", "1.0"}, NormalCase{"01!007.08", "1!7.8"},
        NormalCase{"1.0+Ubuntu-1", "1.0+ubuntu.1"}, NormalCase{"1.0+abc_def.5", "1.0+abc.def.5"},
        NormalCase{"1.0.0000", "1.0.0"},
        NormalCase{"123456789012345678901234567890", "123456789012345678901234567890"},
        // Invalid text.
        NormalCase{"", nullptr}, NormalCase{"   ", nullptr}, NormalCase{"1.0.", nullptr},
        NormalCase{".1", nullptr}, NormalCase{"1..0", nullptr}, NormalCase{"one", nullptr},
        NormalCase{"1.0gamma1", nullptr}, NormalCase{"1.0+", nullptr}, NormalCase{"1.0+a..b", nullptr},
        NormalCase{"1.0+a b", nullptr}, NormalCase{"1!", nullptr}, NormalCase{"-1.0", nullptr},
        NormalCase{"1.0-", nullptr}, NormalCase{"vv1.0", nullptr}, NormalCase{"1.0 1", nullptr},
        NormalCase{"1.0\xef\xbb\xbf", nullptr}, NormalCase{"\xd9\xa1.0", nullptr}));

// Each row is strictly smaller than the next.
TEST(VersionOrder, AscendingChain) {
    // Order matters here, and a new row must fit between its neighbours. Numeric local parts rank
    // above text ones (1.0+abc.7 below 1.0+5), a longer local part above its own prefix (1.0+5
    // below 1.0+5.a), and any epoch above none, so 1!0.1 ends the chain after 10.0.
    const char* const chain[] = {"1.0.dev0",      "1.0.dev456",    "1.0a1",
                                 "1.0a2.dev456",  "1.0a12.dev456", "1.0a12",
                                 "1.0b1.dev456",  "1.0b2",         "1.0b2.post345.dev456",
                                 "1.0b2.post345", "1.0rc1.dev456", "1.0rc1",
                                 "1.0",           "1.0+abc.5",     "1.0+abc.7",
                                 "1.0+5",         "1.0+5.a",       "1.0.post456.dev34",
                                 "1.0.post456",   "1.0.15",        "1.1.dev1",
                                 "3.0.7",         "3.0.10",        "3.1.0b1",
                                 "3.1.0rc1",      "3.1.0",         "10.0",
                                 "1!0.1"};
    // Only neighbours are compared, so the bound is i + 1: the last pass pairs the final two rows
    // and never reads past the array.
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        const auto a = Version::parse(QString::fromLatin1(chain[i]));
        const auto b = Version::parse(QString::fromLatin1(chain[i + 1]));
        ASSERT_TRUE(a && b) << chain[i] << " / " << chain[i + 1];
        EXPECT_TRUE(*a < *b) << chain[i] << " < " << chain[i + 1];
        EXPECT_TRUE(*b > *a) << chain[i + 1] << " > " << chain[i];
        EXPECT_FALSE(*a == *b);
    }
}

TEST(VersionOrder, EqualSpellings) {
    // Equality cannot rest on the normal form: 1.0 and 1.0.0 keep different normal texts, yet
    // compare equal because trailing zero parts do not count.
    const std::pair<const char*, const char*> equal[] = {
        {"1.0", "1.0.0"},    {"1.0.0.0", "1"}, {"1.0RC1", "1.0c1"},         {"1.0-1", "1.0.post1"},
        {"v2.4.7", "2.4.7"}, {"0!2.0", "2.0"}, {"1.0+abc.05", "1.0+abc.5"}, {"1.0+ABC", "1.0+abc"}};
    for (const auto& [x, y] : equal) {
        const auto a = Version::parse(QString::fromLatin1(x));
        const auto b = Version::parse(QString::fromLatin1(y));
        ASSERT_TRUE(a && b) << x << " / " << y;
        EXPECT_TRUE(*a == *b) << x << " == " << y;
        EXPECT_EQ(*a <=> *b, std::strong_ordering::equal);
    }
}

// The program's version comes from the build (project(VERSION)): a plain final release in its
// normal form, which published pre-releases of it sort below and post-releases above.
TEST(VersionOrder, ProgramVersion) {
    // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
    const QString text = QStringLiteral(QUARVEL_VERSION_TEXT);
    EXPECT_EQ(Version::program().normalized(), text);
    EXPECT_FALSE(Version::program().isPrerelease());
    EXPECT_TRUE(*Version::parse(text + QStringLiteral(".post1")) > Version::program());
    // The suffixes parse only because the program's version is a plain release. With 3.1.0 this
    // gives 3.1.0rc9, but a text already ending in rc1 would give rc1rc9, which is no version, and
    // the dereference would hit an empty optional.
    EXPECT_TRUE(*Version::parse(text + QStringLiteral("rc9")) < Version::program());
    EXPECT_TRUE(*Version::parse(text + QStringLiteral("+local")) > Version::program());
    EXPECT_TRUE(*Version::parse(text + QStringLiteral(".1")) > Version::program());
}

} // namespace
