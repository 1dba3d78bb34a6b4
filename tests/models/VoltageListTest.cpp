// The forward-leg voltage list, value for value: these exact doubles go to the instrument.
#include <gtest/gtest.h>

#include <cmath>

#include "common/Errors.h"
#include "common/TextForm.h"
#include "models/VoltageList.h"

namespace {

struct ListCase {
    double start, end, increment;
    std::vector<double> expected; // complete list
    const char* note = "";        // why a row differs from the plain formula
};

std::vector<double> toStd(const QVector<double>& v) {
    return {v.begin(), v.end()};
}

// The long lists are written out as the text forms the instrument receives.
std::vector<double> parse(const std::vector<const char*>& texts) {
    std::vector<double> out;
    for (const char* t : texts)
        out.push_back(std::strtod(t, nullptr));
    return out;
}

TEST(VoltageList, TableOfListsComesOutExactly) {
    const std::vector<ListCase> cases{
        {0, 1, 0.1,
         parse({"0.0", "0.1", "0.2", "0.30000000000000004", "0.4", "0.5", "0.6000000000000001",
                "0.7000000000000001", "0.8", "0.9", "1.0"})},
        {0, 1, 0.3, {0.0, 0.3, 0.6, 0.8999999999999999, 1.2}}, // not whole: one step past the end
        // (1.3 - 1) / 0.1 is 3.0000000000000004: three increments, so four values. The plain formula
        // gave a fifth, 1.4000000000000004, past the end through rounding alone.
        {1, 1.3, 0.1, {1.0, 1.1, 1.2000000000000002, 1.3000000000000003}, "mended: no rounding step"},
        {-1, -1.3, -0.1, {-1.0, -1.1, -1.2000000000000002, -1.3000000000000003}, "mended: no rounding step"},
        // Not whole: the formula's 28 values end at 10.8; the list stops before the panel's bound.
        {0,
         10.5,
         0.4,
         {0.0,
          0.4,
          0.8,
          1.2000000000000002,
          1.6,
          2.0,
          2.4000000000000004,
          2.8000000000000003,
          3.2,
          3.6,
          4.0,
          4.4,
          4.800000000000001,
          5.2,
          5.6000000000000005,
          6.0,
          6.4,
          6.800000000000001,
          7.2,
          7.6000000000000005,
          8.0,
          8.4,
          8.8,
          9.200000000000001,
          9.600000000000001,
          10.0,
          10.4},
         "mended: stops inside 10.5 V"},
        {0,
         -10.5,
         -0.4,
         {-0.0,
          -0.4,
          -0.8,
          -1.2000000000000002,
          -1.6,
          -2.0,
          -2.4000000000000004,
          -2.8000000000000003,
          -3.2,
          -3.6,
          -4.0,
          -4.4,
          -4.800000000000001,
          -5.2,
          -5.6000000000000005,
          -6.0,
          -6.4,
          -6.800000000000001,
          -7.2,
          -7.6000000000000005,
          -8.0,
          -8.4,
          -8.8,
          -9.200000000000001,
          -9.600000000000001,
          -10.0,
          -10.4},
         "mended: stops inside -10.5 V"},
        {10, 10.5, 0.25, {10.0, 10.25, 10.5}}, // ends exactly on the bound
        {2, 0, -0.5, {2.0, 1.5, 1.0, 0.5, 0.0}},
        {0, 0.05, 0.1, {0.0, 0.1}},
        {5, 0, -0.1,
         parse({"5.0",
                "4.9",
                "4.800000000000001",
                "4.700000000000001",
                "4.600000000000001",
                "4.500000000000002",
                "4.400000000000002",
                "4.3000000000000025",
                "4.200000000000003",
                "4.100000000000003",
                "4.0000000000000036",
                "3.900000000000004",
                "3.8000000000000043",
                "3.7000000000000046",
                "3.600000000000005",
                "3.5000000000000053",
                "3.4000000000000057",
                "3.300000000000006",
                "3.2000000000000064",
                "3.1000000000000068",
                "3.000000000000007",
                "2.9000000000000075",
                "2.800000000000008",
                "2.700000000000008",
                "2.6000000000000085",
                "2.500000000000009",
                "2.4000000000000092",
                "2.3000000000000096",
                "2.20000000000001",
                "2.1000000000000103",
                "2.0000000000000107",
                "1.900000000000011",
                "1.8000000000000114",
                "1.7000000000000117",
                "1.600000000000012",
                "1.5000000000000124",
                "1.4000000000000128",
                "1.3000000000000131",
                "1.2000000000000135",
                "1.1000000000000139",
                "1.0000000000000142",
                "0.9000000000000146",
                "0.8000000000000149",
                "0.7000000000000153",
                "0.6000000000000156",
                "0.500000000000016",
                "0.40000000000001634",
                "0.3000000000000167",
                "0.20000000000001705",
                "0.10000000000001741",
                "1.7763568394002505e-14"})},
    };
    for (const ListCase& c : cases) {
        const auto got = toStd(voltageList(c.start, c.end, c.increment));
        ASSERT_EQ(got.size(), c.expected.size())
            << c.start << " " << c.end << " " << c.increment << " (" << c.note << ")";
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.expected[i])
                << "value " << i << " of " << c.start << " " << c.end << " " << c.increment << " (" << c.note
                << "): " << TextForm::formatDouble(got[i]);
    }
}

TEST(VoltageList, TextFormsAreWhatTheInstrumentReceives) {
    const auto down = voltageList(5, 0, -0.1);
    EXPECT_EQ(TextForm::formatDouble(down.back()), "1.7763568394002505e-14");
    EXPECT_EQ(TextForm::formatDouble(down[49]), "0.10000000000001741");
    EXPECT_EQ(TextForm::formatDouble(voltageList(0, 1, 0.1)[3]), "0.30000000000000004");
    // An inverted sweep from 0 starts on negative zero.
    const auto inverted = voltageList(-0.0, -5.0, -0.1);
    EXPECT_EQ(TextForm::formatDouble(inverted.front()), "-0.0");
    EXPECT_EQ(inverted.size(), 51);
}

TEST(VoltageList, AbsurdListsAreRefusedInsteadOfExhaustingMemory) {
    EXPECT_THROW(voltageList(0, 10, 1e-9), SettingsError);
    EXPECT_THROW(voltageList(0, 10, std::nan("")), SettingsError);
    EXPECT_EQ(voltageList(-10.5, 10.5, 0.001).size(), 21001);
}

// The whole-number rule and the bound, over every sweep the panels allow on a grid: the list never
// goes beyond +-10.5 V, never more than one step past the end, and a span of whole increments ends
// within rounding of the end with nothing after it.
TEST(VoltageList, NoValueBeyondTheBoundAndNoRoundingStepOnAnyPanelSweep) {
    int whole = 0;
    for (int s = -1050; s <= 1050; s += 35)
        for (int e = -1050; e <= 1050; e += 45) {
            if (s == e)
                continue;
            for (int inc : {1, 5, 10, 25, 100, 300, 1000}) { // mV
                const double start = s / 100.0, end = e / 100.0;
                const double increment = (start < end ? 1 : -1) * inc / 1000.0;
                const QVector<double> list = voltageList(start, end, increment);
                ASSERT_FALSE(list.isEmpty());
                for (double v : list)
                    ASSERT_LE(std::abs(v), 10.5) << start << " " << end << " " << increment;
                const long long spanMicro = std::llabs(e * 10000LL - s * 10000LL);
                const long long stepMicro = inc * 1000LL;
                if (spanMicro % stepMicro == 0) {
                    ++whole;
                    ASSERT_EQ(list.size(), spanMicro / stepMicro + 1)
                        << start << " " << end << " " << increment;
                    EXPECT_NEAR(list.back(), end, 1e-9) << start << " " << end << " " << increment;
                } else {
                    // One step past the end, unless the bound cut it.
                    const double past = std::abs(list.back() - start) - std::abs(end - start);
                    EXPECT_LT(past, std::abs(increment) + 1e-9);
                }
            }
        }
    EXPECT_GT(whole, 1000);
}

TEST(VoltageList, AValueWithinRoundingOfTheBoundIsSentAsTheBound) {
    // -10.5 to 10.5 by 2 mV: the formula's last value is 10.500000000007013.
    const QVector<double> list = voltageList(-10.5, 10.5, 0.002);
    ASSERT_EQ(list.size(), 10501);
    EXPECT_EQ(list.back(), 10.5);
    EXPECT_EQ(list.front(), -10.5);
}

} // namespace
