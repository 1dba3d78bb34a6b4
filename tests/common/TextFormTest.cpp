/*
 * Holds TextForm to Python's spelling of doubles and booleans: the shortest digits that read back
 * as the same double, and capitalised True and False.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/TextForm.h"

TEST(TextForm, DoubleTextMatchesPythonRepr) {
    struct Case {
        double value;
        const char* text;
    };
    // The rows sit on both sides of each change of notation: 0.0001 is written out but 1e-05 takes
    // an exponent, and 1e15 is written out but 1e16 is not. Whole numbers outside exponent form
    // keep a .0, and zero keeps its sign.
    const Case cases[] = {
        {1.5, "1.5"},
        {2.0, "2.0"},
        {1.0, "1.0"},
        {0.05, "0.05"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {2.5e-07, "2.5e-07"},
        {1e16, "1e+16"},
        {1e17, "1e+17"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.7763568394002505e-14, "1.7763568394002505e-14"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {-1.0, "-1.0"},
        {100.0, "100.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextForm::formatDouble(c.value), c.text) << c.text;
}

TEST(TextForm, Booleans) {
    EXPECT_EQ(TextForm::formatBool(true), "True");
    EXPECT_EQ(TextForm::formatBool(false), "False");
}
