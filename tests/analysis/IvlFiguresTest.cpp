// The IVL figures of merit on small files whose answers are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QTemporaryDir>

#include "AnalysisTestFiles.h"
#include "analysis/DataFileReader.h"
#include "analysis/IvlFigures.h"

using namespace AnalysisTest;

namespace {

using Opt = std::optional<double>;
const Opt none = std::nullopt;

void expectFigure(const Opt& actual, const Opt& expected, const char* what, const char* name) {
    SCOPED_TRACE(std::string(what) + ": " + name);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected)
        expectClose(*actual, *expected);
}

TEST(IvlFigures, TurnOnAndEfficienciesAtDisplayLuminances) {
    struct Case {
        const char* what;
        IvlRows rows;
        Opt turn_on_v;
        std::array<Opt, 3> ce_at;
        std::array<Opt, 3> pe_at;
    };
    const Case cases[] = {
        {"never reaches 1 cd/m²",
         {{0.0, 1.0, 2.0}, {0.0, 1e-6, 2e-6}, {0.0, 0.2, 0.999}, {0.0, 5.0, 6.0}, {0.0, 1.0, 2.0}},
         none,
         {none, none, none},
         {none, none, none}},
        // 1 cd/m² between rows 2 and 3: 1 + (1 − 0.5)/(3 − 0.5) = 1.2 V. 100 cd/m² between rows 3
        // and 4, CE 3 + (100 − 3)·(397 − 3)/(200 − 3) = 197, PE 1 + 97·(50 − 1)/197.
        {"turn-on between rows",
         {{0.0, 1.0, 2.0, 3.0},
          {0.0, 1e-5, 1e-4, 1e-3},
          {0.0, 0.5, 3.0, 200.0},
          {0.0, 2.0, 3.0, 397.0},
          {0.0, 0.5, 1.0, 50.0}},
         1.2,
         {197.0, none, none},
         {1.0 + 97.0 * 49.0 / 197.0, none, none}},
        // Rows exactly at 1 and at 1000 cd/m² give their own voltage and efficiencies; 5000 is
        // reached between the last two rows: CE 20 + (5000 − 1000)·(10 − 20)/(9000 − 1000) = 15.
        {"turn-on and 1000 cd/m² on a row",
         {{2.0, 2.5, 3.0, 3.5, 4.0},
          {1e-6, 1e-5, 1e-4, 1e-3, 1e-2},
          {0.2, 1.0, 80.0, 1000.0, 9000.0},
          {1.0, 2.0, 4.0, 20.0, 10.0},
          {0.5, 0.7, 1.5, 7.0, 3.0}},
         2.5,
         {4.0 + 20.0 * 16.0 / 920.0, 20.0, 15.0},
         {1.5 + 20.0 * 5.5 / 920.0, 7.0, 5.0}},
        // The first row is already past 1 and 100 cd/m²: its own values. 1000 cd/m² between rows
        // 1 and 2: 11 + (1000 − 150)·(12 − 11)/(1200 − 150).
        {"sweep that starts lit",
         {{3.0, 3.5, 4.0}, {1e-3, 2e-3, 4e-3}, {150.0, 1200.0, 4000.0}, {11.0, 12.0, 13.0}, {5.0, 6.0, 7.0}},
         3.0,
         {11.0, 11.0 + 850.0 / 1050.0, none},
         {5.0, 5.0 + 850.0 / 1050.0, none}},
        // The return sweep reaches 100 cd/m² but the forward sweep stops at 90: nothing.
        {"display luminance only on the return sweep",
         {{0.0, 1.0, 2.0, 1.0, 2.5},
          {0.0, 1e-3, 2e-3, 1e-3, 3e-3},
          {0.0, 40.0, 90.0, 40.0, 300.0},
          {0.0, 10.0, 10.0, 10.0, 10.0},
          {0.0, 1.0, 1.0, 1.0, 1.0}},
         1.0, // the row before the turn-on row is at 0 V: the turn-on row's own voltage
         {none, none, none},
         {none, none, none}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const IvlFigures f =
            IvlFigures::of(DataFileReader::read(writeIvl(dir.path(), "T Pixel 1.csv", c.rows)));
        expectFigure(f.turn_on_v, c.turn_on_v, c.what, "turn_on_v");
        for (std::size_t i = 0; i < 3; ++i) {
            expectFigure(f.ce_at[i], c.ce_at[i], c.what, "ce_at");
            expectFigure(f.pe_at[i], c.pe_at[i], c.what, "pe_at");
        }
    }
}

TEST(IvlFigures, PeaksTakeTheFirstLargestValueFromTheTurnOnRowOn) {
    const double inf = std::numeric_limits<double>::infinity();
    QTemporaryDir dir;
    // A point at exactly 0 V gives infinite efficiencies, before the turn-on at 1 V. CE peaks twice
    // at 30 (rows 2 and 4): the first counts, and row 4 is on the return sweep anyway, as is the
    // larger PE of 13 there.
    const IvlRows rows{{0.0, 1.0, 2.0, 3.0, 2.0},
                       {0.0, 1e-4, 1e-3, 1e-2, 1e-3},
                       {0.0, 5.0, 400.0, 9000.0, 410.0},
                       {inf, 20.0, 30.0, 25.0, 30.0},
                       {std::nan(""), 10.0, 12.5, 8.0, 13.0}};
    const IvlFigures f = IvlFigures::of(DataFileReader::read(writeIvl(dir.path(), "P Pixel 1.csv", rows)));
    ASSERT_TRUE(f.max_luminance && f.max_ce && f.max_pe);
    EXPECT_EQ(f.max_luminance->value, 9000.0);
    EXPECT_EQ(f.max_luminance->at_v, 3.0);
    EXPECT_EQ(f.max_ce->value, 30.0);
    EXPECT_EQ(f.max_ce->at_v, 2.0);
    EXPECT_EQ(f.max_ce->at_luminance, 400.0);
    EXPECT_EQ(f.max_pe->value, 12.5);
    EXPECT_EQ(f.max_pe->at_v, 2.0);
    EXPECT_EQ(f.max_pe->at_luminance, 400.0);

    const IvlFigures empty = IvlFigures::of(DataFileReader::read(writeIvl(dir.path(), "E Pixel 1.csv", {})));
    EXPECT_FALSE(empty.max_luminance || empty.max_ce || empty.max_pe || empty.turn_on_v || empty.hysteresis);
}

TEST(IvlFigures, DarkRowsNoiseSpikesAndReverseBiasTakeNoPart) {
    QTemporaryDir dir;
    // Reverse-biased rows with photometer noise over a leakage current give huge efficiencies; a
    // spike of 2 cd/m² at 0.5 V is contradicted by the next rows. The turn-on row is at 2 V
    // (1.5, 20, 200 cd/m²), after 0.5 cd/m² at 1.5 V: 1.5 + (1 − 0.5)·0.5/(1.5 − 0.5) = 1.75 V.
    // Its efficiencies from there on: CE 5, 8, 12, 10, with a row of no current at 3.25 V left out
    // of the peaks but not of the efficiencies at a luminance. CE at 100 cd/m²: 8 + (100 − 20)·(12
    // − 8)/(200 − 20); at 1000, between 500 and 2000 cd/m²: 99 + 500·(10 − 99)/1500.
    const double nan = std::nan("");
    const IvlRows rows{{-2.0, -1.0, 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.25, 3.5},
                       {-1e-6, -1e-7, 0.0, 1e-9, 1e-8, 1e-7, 1e-5, 1e-4, 1e-3, 0.0, 1e-2},
                       {3.0, 2.5, 0.1, 2.0, 0.1, 0.5, 1.5, 20.0, 200.0, 500.0, 2000.0},
                       {500.0, 400.0, nan, 300.0, 1.0, 2.0, 5.0, 8.0, 12.0, 99.0, 10.0},
                       {200.0, 150.0, nan, 100.0, 0.5, 1.0, 2.0, 4.0, 6.0, 50.0, 5.0}};
    const IvlFigures f = IvlFigures::of(DataFileReader::read(writeIvl(dir.path(), "S Pixel 1.csv", rows)));
    ASSERT_TRUE(f.turn_on_v && f.max_ce && f.max_pe);
    expectClose(*f.turn_on_v, 1.75);
    EXPECT_EQ(f.turn_on_luminance, 1.0);
    EXPECT_EQ(f.max_ce->value, 12.0);
    EXPECT_EQ(f.max_ce->at_v, 3.0);
    EXPECT_EQ(f.max_ce->at_luminance, 200.0);
    EXPECT_EQ(f.max_pe->value, 6.0);
    expectFigure(f.ce_at[0], 8.0 + 80.0 * 4.0 / 180.0, "spike", "ce_at 100");
    expectFigure(f.ce_at[1], 99.0 + 500.0 * (10.0 - 99.0) / 1500.0, "spike", "ce_at 1000");
    expectFigure(f.ce_at[2], none, "spike", "ce_at 5000");

    // Lt = 10 cd/m²: the turn-on row is at 2.5 V, after 1.5 cd/m² at 2 V.
    const IvlFigures ten =
        IvlFigures::of(DataFileReader::read(writeIvl(dir.path(), "S Pixel 2.csv", rows)), 10.0);
    EXPECT_EQ(ten.turn_on_luminance, 10.0);
    expectClose(*ten.turn_on_v, 2.0 + 8.5 * 0.5 / 18.5);
    EXPECT_EQ(ten.max_ce->value, 12.0);
}

TEST(IvlFigures, ValuesThatAreNotNumbers) {
    QTemporaryDir dir;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // The row of no luminance at 2 V takes no part: the turn-on row at 1.5 V is followed by 2.5 and
    // 3 V. The row at 2.5 V has no finite CE: it is left out of CE's figures only, so CE at
    // 100 cd/m² lies between 1.5 V (50 cd/m²) and 3 V (200 cd/m²), while PE at 100 lies between
    // 1.5 and 2.5 V (150 cd/m²).
    const IvlRows rows{{1.0, 1.5, 2.0, 2.5, 3.0},
                       {1e-6, 1e-5, 1e-4, 1e-3, 1e-2},
                       {0.5, 50.0, nan, 150.0, 200.0},
                       {1.0, 5.0, 7.0, inf, 9.0},
                       {0.5, 2.0, 3.0, 4.0, 5.0}};
    const IvlFigures f = IvlFigures::of(DataFileReader::read(writeIvl(dir.path(), "N Pixel 1.csv", rows)));
    ASSERT_TRUE(f.turn_on_v && f.max_ce && f.max_luminance);
    expectClose(*f.turn_on_v, 1.0 + 0.5 * 0.5 / 49.5);
    EXPECT_EQ(f.max_luminance->value, 200.0);
    EXPECT_EQ(f.max_ce->value, 9.0);
    expectFigure(f.ce_at[0], 5.0 + 50.0 * 4.0 / 150.0, "not a number", "ce_at 100");
    expectFigure(f.pe_at[0], 2.0 + 50.0 * 2.0 / 100.0, "not a number", "pe_at 100");
}

TEST(IvlFigures, SweepsSplitAtTheFirstReversal) {
    struct Case {
        QVector<double> voltage;
        int forward;
    };
    const Case cases[] = {
        {{0.0, 1.0, 2.0, 1.0, 0.0}, 3},
        {{0.0, -1.0, -2.0, -1.0, 0.0}, 3}, // an inverted device sweeps down first
        {{0.0, 1.0, 1.0, 0.0}, 4},         // a zero step is neither up nor down
        {{0.0, 1.0, 2.0, 2.0, 1.0}, 5},
        {{0.0, 1.0, 0.0, 1.0, 0.0}, 2}, // the first reversal only
        {{0.0, 1.0}, 2},
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IvlFigures::forwardRows(c.voltage), c.forward);
}

TEST(IvlFigures, HysteresisOverPairsAtTheSameVoltage) {
    struct Case {
        const char* what;
        QVector<double> voltage;
        QVector<double> current;
        Opt hysteresis;
    };
    const Case cases[] = {
        // Pairs at 2, 1 and 0 V: |4 − 3|/4 = 0.25, |1 − 0.8|/1 = 0.2, both zero skipped.
        {"up and back",
         {0.0, 1.0, 2.0, 3.0, 2.0, 1.0, 0.0},
         {0.0, 1e-3, 4e-3, 9e-3, 3e-3, 0.8e-3, 0.0},
         0.25},
        // The return current is the larger: |1 − 5|/5 at 0 V; 0.5 V has no forward partner.
        {"return above forward", {0.0, 1.0, 0.5, 0.0}, {1e-3, 2e-3, 3e-3, 5e-3}, 0.8},
        // Voltages agree within 1e-9 V: 2.0000000005 pairs with 2.
        {"within 1e-9 V", {1.0, 2.0, 3.0, 2.0000000005}, {1.0, 2.0, 3.0, 1.0}, 0.5},
        {"measured voltages leave no pair",
         {1.0, 2.0, 3.0, 2.00001, 1.00001},
         {1.0, 2.0, 3.0, 1.0, 0.5},
         none},
        {"no return sweep", {0.0, 1.0, 2.0}, {0.0, 1.0, 2.0}, none},
        {"all currents zero", {0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}, none},
        // Several return rows at one forward voltage: every pair counts.
        {"repeated voltages", {0.0, 1.0, 0.0, 0.0}, {2.0, 4.0, 2.0, 1.0}, 0.5},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QVector<double> zeros(c.voltage.size(), 0.0);
        const IvlFigures f = IvlFigures::of(DataFileReader::read(
            writeIvl(dir.path(), "H Pixel 1.csv", {c.voltage, c.current, zeros, zeros, zeros})));
        expectFigure(f.hysteresis, c.hysteresis, c.what, "hysteresis");
    }
}

} // namespace
