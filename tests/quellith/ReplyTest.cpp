/*
 * Checks the text rules around a command without opening any connection: how a reply becomes a
 * number, array, matrix or text, how an argument is written, how a serial number is cut into
 * fields, and which addresses mean a serial port. Conversions that give a value run as a table
 * through one parameterised test. Replies that must be refused are tested apart, since they throw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/Errors.h"
#include "quellith/Arg.h"
#include "quellith/Device.h"
#include "quellith/Reply.h"

using namespace quellith;

namespace {

struct ConversionCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    QString reply;
    Reply expected;
};

class ConvertAuto : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertAuto, GivesTheExpectedValue) {
    const ConversionCase& c = GetParam();
    const Reply got = convertAuto(c.reply);
    // Compares the kind of value first, so that text "5" in place of the number 5 is reported as a
    // wrong kind.
    ASSERT_EQ(got.index(), c.expected.index()) << describe(got).toStdString();
    EXPECT_EQ(got, c.expected) << describe(got).toStdString();
}

const QString kNul = QString::fromUtf8("true\0", 5);

// Semicolons separate rows and commas columns: [1,2;3,4] is a 2 by 2 matrix, while [1;2.5;-3],
// without a comma, is an array. A number needs digits on both sides of its point and a lower-case
// e without a plus, so 1e+17 stays text although Arg writes that form.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConvertAuto,
    ::testing::Values(
        ConversionCase{"OneRowMatrix", "[1.000000,0.002500]\n", Matrix{{1.0, 0.0025}}},
        ConversionCase{"TwoLineEndsIsNoMatrix", "[1.000000,0.002500]\n\n", QString("1.000000,0.002500")},
        ConversionCase{"TwoRowMatrix", "[1,2;3,4]", Matrix{{1, 2}, {3, 4}}},
        ConversionCase{"MatrixTrailingSemicolon", "[1,2;]\n", Matrix{{1, 2}}},
        ConversionCase{"EmptyReply", "", QString("")}, ConversionCase{"EmptyBrackets", "[]\n", QString("")},
        ConversionCase{"NulStaysText", kNul, kNul}, ConversionCase{"MinusOne", "-1\n", -1.0},
        ConversionCase{"PlusSign", "+2.5", 2.5}, ConversionCase{"NegativeExponent", "2.5e-07\n", 2.5e-07},
        ConversionCase{"UpperCaseExponentIsText", "1.5E-03", QString("1.5E-03")},
        ConversionCase{"PlusInExponentIsText", "1e+17", QString("1e+17")},
        ConversionCase{"LeadingPointIsText", ".5", QString(".5")},
        ConversionCase{"TrailingPointIsText", "5.", QString("5.")},
        ConversionCase{"SingleBracketedNumber", "[3]", QVector<double>{3.0}},
        ConversionCase{"Array", "[1;2.5;-3]\n", QVector<double>{1.0, 2.5, -3.0}},
        ConversionCase{"OneLine", "ok\n", QString("ok")},
        ConversionCase{"Lines", "a\nb\n", QStringList{"a", "b"}},
        ConversionCase{"LinesStripBrackets", "[x\n\ny];\n", QStringList{"x", "", "y"}},
        ConversionCase{"NoLineEndStaysAsIs", "[a]", QString("[a]")},
        ConversionCase{"HugeIsInfinite", "1e999", std::numeric_limits<double>::infinity()},
        ConversionCase{"TinyIsZero", "-1e-999", -0.0},
        ConversionCase{"NonAsciiDigitsAreText", QString::fromUtf8("\xd9\xa3"),
                       QString::fromUtf8("\xd9\xa3")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertAutoFailures, ExponentWithFractionIsAConversionError) {
    // Other near-numbers such as 1.5E-03 fall back to text, but a fraction after an exponent is an
    // error, inside brackets too.
    for (const char* reply : {"1e-5.5", "2e3.0\n", "[1e2.5]", "[1,2e1.5]\n"})
        EXPECT_THROW(convertAuto(reply), ConversionError) << reply;
}

TEST(ReplyHelpers, TellTextAndNumbers) {
    EXPECT_TRUE(isText(convertAuto("")));
    EXPECT_EQ(textOf(convertAuto("abc")), "abc");
    // A number has no text, and asking for it gives an empty string and no error.
    EXPECT_EQ(textOf(convertAuto("5")), "");
    EXPECT_EQ(toDouble(convertAuto("5\n")), 5.0);
    // An array of one element does not count as a number.
    EXPECT_THROW(toDouble(convertAuto("[5]")), ConversionError);
    // The word is refused although an overflowing 1e999 converts to infinity.
    EXPECT_THROW(parseNumber("inf"), ConversionError);
    EXPECT_THROW(parseNumber("nan"), ConversionError);
    EXPECT_THROW(parseNumber("--1"), ConversionError);
}

TEST(ArgText, WireForms) {
    // A double keeps a point or an exponent, so 2.0 differs from an integer's form. The exponent
    // form starts at 1e16 and below 0.0001: 0.0001 is written plainly, 1e-05 is not.
    const struct {
        Arg arg;
        const char* text;
    } cases[] = {
        {false, "False"},
        {true, "True"},
        {2.0, "2.0"},
        {1e-05, "1e-05"},
        {1e17, "1e+17"},
        {1.5, "1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0.0"},
        {-3, "-3"},
        {12LL, "12"},
        {"smu1", "smu1"},
        {QString("pin"), "pin"},
        {1e16, "1e+16"},
        {123456789012345.0, "123456789012345.0"},
        {0.0001, "0.0001"},
        {2.5e-07, "2.5e-07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.arg.text(), QString(c.text));
}

TEST(SerialNumberRecord, CutsTheFieldsOut) {
    // As a 48-bit number, read from the low end: 16 bits 0x04D2 give board 1234, the next 6 give
    // week 20, then 8 give year 23, 8 give model 2, and the top 10 give product 5.
    const SerialNumber s = SerialNumber::fromReply("14085D404D2\n");
    EXPECT_EQ(s.board_number, 1234u);
    EXPECT_EQ(s.week, 20u);
    EXPECT_EQ(s.year, 23u);
    EXPECT_EQ(s.model, 2u);
    EXPECT_EQ(s.product, 5u);
    // Lower-case digits and trailing blanks are accepted; the next test refuses a leading blank.
    const SerialNumber lower = SerialNumber::fromReply("14085d404d2 \r\n");
    EXPECT_EQ(lower.board_number, 1234u);
    EXPECT_EQ(lower.product, 5u);
    // All 48 bits set: every field at its maximum.
    const SerialNumber full = SerialNumber::fromReply("FFFFFFFFFFFF");
    EXPECT_EQ(full.board_number, 0xFFFFu);
    EXPECT_EQ(full.week, 0x3Fu);
    EXPECT_EQ(full.year, 0xFFu);
    EXPECT_EQ(full.model, 0xFFu);
    EXPECT_EQ(full.product, 0x3FFu);
}

TEST(SerialNumberRecord, RefusesWhatIsNotHexadecimal) {
    // The last text has 17 hexadecimal digits, more than 64 bits can hold.
    for (const char* reply : {"", "\n", "xyz", " 14", "0x14", "12 34", "1.5", "11112222333344445"})
        EXPECT_THROW(SerialNumber::fromReply(reply), ConversionError) << reply;
}

TEST(AddressRule, SerialOrNetwork) {
    // Port 0 marks a serial address. Case matters: COM5 is a serial port, com5 a network host with
    // port 8888.
    const struct {
        const char* address;
        int port;
    } cases[] = {{"COM5", 0},         {"/dev/ttyACM0", 0}, {"/dev/pts/3", 0}, {"192.168.0.20", 8888},
                 {"127.0.0.5", 8888}, {"com5", 8888}};
    for (const auto& c : cases) {
        EXPECT_EQ(portForAddress(c.address), c.port) << c.address;
        EXPECT_EQ(isSerialAddress(c.address), c.port == 0) << c.address;
    }
}

} // namespace
