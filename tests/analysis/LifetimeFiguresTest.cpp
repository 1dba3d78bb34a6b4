// The lifetime figures of merit: LTx read from the data, the stretched-exponential fit and the
// values it projects with their intervals, on files whose answers are worked out by hand or by an
// independent least-squares solver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QTemporaryDir>

#include "AnalysisTestFiles.h"
#include "analysis/DataFileReader.h"
#include "analysis/LifetimeFigures.h"

using namespace AnalysisTest;

namespace {

constexpr double kHour = 3600.0;
using Options = LifetimeFigures::Options;

LifetimeFigures figuresOf(const QVector<double>& seconds, const QVector<double>& luminance,
                          const Options& options = {}) {
    QTemporaryDir dir;
    return LifetimeFigures::of(
        DataFileReader::read(writeLifetime(dir.path(), "L Pixel 1 Lifetime.csv", seconds, luminance)),
        options);
}

Options withReference(double luminance, double acceleration) {
    Options options;
    options.reference = LifetimeFigures::Reference{luminance, acceleration};
    return options;
}

// Rows an hour apart from t0 = 60 s.
QVector<double> hourly(int rows, double t0 = 60.0) {
    QVector<double> seconds;
    for (int k = 0; k < rows; ++k)
        seconds << t0 + k * kHour;
    return seconds;
}

void expectFromData(const std::optional<LifetimeFigures::Lifetime>& lt, double hours, bool coarse,
                    const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(lt.has_value());
    ASSERT_TRUE(lt->hours.has_value());
    expectClose(*lt->hours, hours);
    EXPECT_FALSE(lt->extrapolated);
    EXPECT_FALSE(lt->beyond_data.has_value());
    EXPECT_EQ(lt->coarse, std::optional<bool>(coarse));
    EXPECT_FALSE(lt->low || lt->high || lt->withheld);
}

void expectWithheld(const std::optional<LifetimeFigures::Lifetime>& lt, const QString& reason) {
    ASSERT_TRUE(lt.has_value());
    EXPECT_FALSE(lt->hours.has_value());
    EXPECT_EQ(lt->withheld, std::optional<QString>(reason));
    EXPECT_FALSE(lt->low || lt->high || lt->beyond_data || lt->coarse);
}

TEST(LifetimeFigures, EveryLTxReadFromTheDataAndCoarseInBigSteps) {
    // 95 % (950) between 960 at 1 h and 920 at 2 h: 1 + (950 − 960)/(920 − 960) = 1.25 h, a step of
    // 40 (4 % of L0). 90 % between 920 and 850: 2 + 20/70, a step of 70 (coarse); 80 % between 850
    // and 720: 3 + 50/130; 70 % between 720 and 600: 4 + 20/120; 50 % on the last row, at 6 h.
    const LifetimeFigures f = figuresOf(hourly(7), {1000.0, 960.0, 920.0, 850.0, 720.0, 600.0, 500.0});
    EXPECT_EQ(f.rows, 7);
    expectClose(*f.l0, 1000.0);
    expectClose(*f.t0_h, 60.0 / kHour);
    expectClose(*f.duration_h, 6.0);
    expectFromData(f.lt[0], 1.25, false, "LT95");
    expectFromData(f.lt[1], 2.0 + 20.0 / 70.0, true, "LT90");
    expectFromData(f.lt[2], 3.0 + 50.0 / 130.0, true, "LT80");
    expectFromData(f.lt[3], 4.0 + 20.0 / 120.0, true, "LT70");
    expectFromData(f.lt[4], 6.0, true, "LT50");
    EXPECT_FALSE(f.lt_at_reference.has_value());
}

TEST(LifetimeFigures, CrossingsNeedTheNextTwoRowsToAgree) {
    struct Case {
        const char* what;
        QVector<double> luminance;
        int l0_rows;
        double lt95;
        bool coarse;
    };
    const Case cases[] = {
        // 940 at 2 h is contradicted by 985 at 3 h; 945 at 5 h is followed by 940 and 935:
        // 4 + (950 − 970)/(945 − 970) = 4.8 h.
        {"a dip the next readings contradict", {1000, 990, 940, 985, 970, 945, 940, 935}, 1, 4.8, false},
        // One row below, and only one follows it: that one has to agree.
        {"one row left to agree", {1000, 990, 980, 970, 960, 940, 930}, 1, 4.5, false},
        // 990 to 900 is a step of 9 % of L0: 1 + (950 − 990)/(900 − 990) h, a guess inside it.
        {"a coarse crossing", {1000, 990, 900, 890, 880}, 1, 1.0 + 40.0 / 90.0, true},
        // L0 = (1030 + 990 + 980)/3 = 1000: 950 between 980 at 2 h and 940 at 3 h.
        {"L0 from three rows", {1030, 990, 980, 940, 930, 920}, 3, 2.75, false},
        // With L0 from the first row alone, 978.5 lies between 980 and 940.
        {"L0 from the first row", {1030, 990, 980, 940, 930, 920}, 1, 2.0 + 1.5 / 40.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        options.l0_rows = c.l0_rows;
        const LifetimeFigures f =
            figuresOf(hourly(static_cast<int>(c.luminance.size())), c.luminance, options);
        EXPECT_EQ(f.l0_rows, c.l0_rows);
        expectFromData(f.lt[0], c.lt95, c.coarse, "LT95");
    }
}

TEST(LifetimeFigures, RowsThatAreNotNumbersTakeNoPart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Without the rows at 2 h (no luminance) and at an infinite time, 950 lies between 960 at 1 h
    // and 900 at 3 h: 1 + 2·(10/60) h. Taken as a row, the NaN would have broken the run of
    // agreeing rows, and the first row's NaN would have made L0 unknown.
    QVector<double> seconds = hourly(6);
    seconds[4] = inf;
    const LifetimeFigures f = figuresOf(seconds, {1000, 960, nan, 900, 890, 880});
    EXPECT_EQ(f.rows, 4);
    expectFromData(f.lt[0], 1.0 + 2.0 * 10.0 / 60.0, true, "LT95");
    expectClose(*f.duration_h, 5.0);

    const LifetimeFigures dark = figuresOf(hourly(4), {nan, 1000, 900, 800});
    expectClose(*dark.l0, 1000.0);
    expectClose(*dark.t0_h, (60.0 + kHour) / kHour);
}

TEST(LifetimeFigures, ExactStretchedExponentialDataRecovered) {
    // L = 1000·exp(−(t/100 h)^0.6) for 40 hours: LT95 to LT70 fall inside the data, LT50 at
    // 100·(ln 2)^(1/0.6) = 54.3 h does not. With no residual its interval has no width.
    const double tau = 100.0;
    const double beta = 0.6;
    QVector<double> luminance;
    for (int k = 0; k <= 40; ++k)
        luminance << 1000.0 * std::exp(-std::pow(k / tau, beta));
    const LifetimeFigures f = figuresOf(hourly(41, 30.0), luminance, withReference(100.0, 1.5));

    ASSERT_TRUE(f.fit.has_value());
    expectClose(f.fit->tau_h, tau, 1e-6);
    expectClose(f.fit->beta, beta, 1e-6);
    expectClose(*f.fit->r2, 1.0, 1e-9);
    EXPECT_EQ(f.fit->rows, 40);
    expectClose(f.fit->decay, 1.0 - std::exp(-std::pow(0.4, beta)), 1e-6);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(f.lt[i]->extrapolated);
    const double lt50 = tau * std::pow(std::log(2.0), 1.0 / beta);
    ASSERT_TRUE(f.lt[4] && f.lt[4]->hours);
    EXPECT_TRUE(f.lt[4]->extrapolated);
    expectClose(*f.lt[4]->hours, lt50, 1e-6);
    expectClose(*f.lt[4]->beyond_data, lt50 / 40.0, 1e-6);
    expectClose(*f.lt[4]->low, lt50, 1e-6);
    expectClose(*f.lt[4]->high, lt50, 1e-6);
    EXPECT_FALSE(f.lt[4]->coarse.has_value());
    EXPECT_FALSE(f.lt[4]->beyondCap());

    // At 100 cd/m² with n = 1.5 each lasts (1000/100)^1.5 times longer, every one a projection.
    ASSERT_TRUE(f.lt_at_reference.has_value());
    const double factor = std::pow(10.0, 1.5);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& scaled = (*f.lt_at_reference)[i];
        ASSERT_TRUE(scaled && scaled->hours);
        expectClose(*scaled->hours, *f.lt[i]->hours * factor);
        EXPECT_TRUE(scaled->extrapolated);
        expectClose(*scaled->beyond_data, *scaled->hours / 40.0);
        EXPECT_FALSE(scaled->coarse.has_value());
    }
    expectClose(*(*f.lt_at_reference)[4]->low, *f.lt[4]->low * factor);
    EXPECT_FALSE((*f.lt_at_reference)[0]->low.has_value());
}

// Hourly luminances of 1000·exp(−(t/60 h)^0.7) with multiplicative noise of up to 1.2 %, to six
// digits, over 30 h; the expected values below come from scipy 1.10.1,
// scipy.optimize.curve_fit(f, x, y, p0=[50, 1], method='lm', xtol=ftol=gtol=1e-15) on the rows
// after the first, its pcov as C, and the interval formed from it as defined.
const QVector<double> kNoisy{1000.0,  956.002, 904.38,  888.842, 851.05,  846.487, 815.842, 808.714,
                             774.057, 769.499, 757.055, 730.505, 731.11,  705.514, 698.329, 677.748,
                             678.092, 659.264, 657.978, 634.992, 631.618, 612.243, 612.959, 605.236,
                             587.684, 587.508, 568.4,   565.069, 549.568, 552.026, 541.953};

TEST(LifetimeFigures, NoisyFitAndIntervalMatchAnIndependentSolver) {
    struct Case {
        int l0_rows;
        double l0, tau, beta, r2, decay, lt50, low, high;
    };
    const Case cases[] = {
        {1, 1000.0, 59.9275241838794, 0.701354483861831, 0.997344141846972, 0.459638054951173,
         35.5363882639805, 34.7985350867759, 36.2898865627327},
        // L0 from three rows, so that the row at 1 h lies above it and still counts in the fit.
        {3, 953.460666666667, 57.8850213113523, 0.832518789885908, 0.993644044333012, 0.439304746502104,
         37.2708987550536, 36.0562377529861, 38.5264792052359},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.l0_rows);
        Options options;
        options.l0_rows = c.l0_rows;
        const LifetimeFigures f = figuresOf(hourly(31), kNoisy, options);
        expectClose(*f.l0, c.l0, 1e-12);
        ASSERT_TRUE(f.fit.has_value());
        EXPECT_EQ(f.fit->rows, 30);
        expectClose(f.fit->tau_h, c.tau, 1e-4);
        expectClose(f.fit->beta, c.beta, 1e-4);
        expectClose(*f.fit->r2, c.r2, 1e-4);
        expectClose(f.fit->decay, c.decay, 1e-4);
        const auto& lt50 = f.lt[4];
        ASSERT_TRUE(lt50 && lt50->hours && lt50->low && lt50->high);
        expectClose(*lt50->hours, c.lt50, 1e-4);
        expectClose(*lt50->low, c.low, 1e-4);
        expectClose(*lt50->high, c.high, 1e-4);
        expectClose(*lt50->beyond_data, c.lt50 / 30.0, 1e-4);
    }
}

TEST(LifetimeFigures, ProjectionsThatTheFitCannotVouchForAreWithheld) {
    // A lamp that never falls below 99.6 % of its start: the fit has fallen by far less than 2 %.
    const LifetimeFigures flat =
        figuresOf(hourly(7), {1000.0, 999.0, 998.5, 998.0, 997.2, 996.9, 996.0}, withReference(100.0, 1.0));
    ASSERT_TRUE(flat.fit.has_value());
    EXPECT_LT(flat.fit->decay, LifetimeFigures::kLeastDecay);
    for (std::size_t i = 0; i < 5; ++i) {
        expectWithheld(flat.lt[i], LifetimeFigures::littleDecayReason());
        EXPECT_FALSE((*flat.lt_at_reference)[i].has_value()); // withheld levels are null there
    }

    // Too few rows after t0 to fit.
    const LifetimeFigures few = figuresOf(hourly(3), {1000.0, 990.0, 980.0});
    EXPECT_FALSE(few.fit.has_value());
    for (std::size_t i = 0; i < 5; ++i)
        expectWithheld(few.lt[i], LifetimeFigures::noFitReason());

    // A pixel that falls to 505 and recovers: the fit puts LT50 at about 6.8 h, inside the 7 h the
    // data cover, where the data stay above 500.
    const LifetimeFigures recovering = figuresOf(hourly(8), {1000, 700, 560, 520, 510, 505, 520, 560});
    ASSERT_TRUE(recovering.fit.has_value());
    expectFromData(recovering.lt[3], 1.0, true, "LT70");
    expectWithheld(recovering.lt[4], LifetimeFigures::contradictionReason());
}

TEST(LifetimeFigures, ProjectionsPastSixTimesTheDurationAreFlagged) {
    // β = 1, τ = 100 h over 3 hours (3 % decay): LT50 = 100·ln 2 h, 23 times the duration.
    QVector<double> luminance;
    for (int k = 0; k <= 3; ++k)
        luminance << 500.0 * std::exp(-k / 100.0);
    const LifetimeFigures f = figuresOf(hourly(4, 0.0), luminance);
    ASSERT_TRUE(f.lt[4] && f.lt[4]->hours);
    expectClose(*f.lt[4]->hours, 100.0 * std::log(2.0), 1e-6);
    expectClose(*f.lt[4]->beyond_data, 100.0 * std::log(2.0) / 3.0, 1e-6);
    EXPECT_TRUE(f.lt[4]->beyondCap());
}

TEST(LifetimeFigures, HeaderAloneASingleRowAndADarkPixel) {
    const LifetimeFigures empty = figuresOf({}, {}, withReference(100.0, 1.7));
    EXPECT_EQ(empty.rows, 0);
    EXPECT_FALSE(empty.l0 || empty.t0_h || empty.duration_h || empty.fit);
    ASSERT_TRUE(empty.lt_at_reference.has_value());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(empty.lt[i] || (*empty.lt_at_reference)[i]);

    const LifetimeFigures one = figuresOf({12.0}, {300.0});
    EXPECT_EQ(one.rows, 1);
    EXPECT_EQ(*one.duration_h, 0.0);
    EXPECT_FALSE(one.fit.has_value());
    expectWithheld(one.lt[0], LifetimeFigures::noFitReason());

    // A pixel that gave no light at the start has no lifetime to speak of.
    const LifetimeFigures dark = figuresOf(hourly(4), {0.0, 0.0, 0.0, 0.0});
    EXPECT_FALSE(dark.fit.has_value());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(dark.lt[i].has_value());
}

} // namespace
