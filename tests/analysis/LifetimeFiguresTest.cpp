// The lifetime figures of merit: LTx read from the data, the stretched-exponential fit and the
// values it projects, on files whose answers are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include <QTemporaryDir>

#include "AnalysisTestFiles.h"
#include "analysis/DataFileReader.h"
#include "analysis/LifetimeFigures.h"

using namespace AnalysisTest;

namespace {

constexpr double kHour = 3600.0;

LifetimeFigures figuresOf(const QVector<double>& seconds, const QVector<double>& luminance,
                          const std::optional<LifetimeFigures::Reference>& reference = std::nullopt) {
    QTemporaryDir dir;
    return LifetimeFigures::of(
        DataFileReader::read(writeLifetime(dir.path(), "L Pixel 1 Lifetime.csv", seconds, luminance)),
        reference);
}

// Rows an hour apart from t0 = 60 s.
QVector<double> hourly(int rows, double t0 = 60.0) {
    QVector<double> seconds;
    for (int k = 0; k < rows; ++k)
        seconds << t0 + k * kHour;
    return seconds;
}

void expectFromData(const std::optional<LifetimeFigures::Lifetime>& lt, double hours, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(lt.has_value());
    expectClose(lt->hours, hours);
    EXPECT_FALSE(lt->extrapolated);
    EXPECT_FALSE(lt->beyond_data.has_value());
}

TEST(LifetimeFigures, EveryLTxReadFromTheData) {
    // 95 % (950) between 960 at 1 h and 920 at 2 h: 1 + (950 − 960)/(920 − 960) = 1.25 h; 90 %
    // between 920 and 850: 2 + 20/70; 80 % between 850 and 720: 3 + 50/130; 70 % between 720 and
    // 600: 4 + 20/120; 50 % on the last row, at 6 h.
    const LifetimeFigures f = figuresOf(hourly(7), {1000.0, 960.0, 920.0, 850.0, 720.0, 600.0, 500.0});
    EXPECT_EQ(f.rows, 7);
    expectClose(*f.l0, 1000.0);
    expectClose(*f.t0_h, 60.0 / kHour);
    expectClose(*f.duration_h, 6.0);
    expectFromData(f.lt[0], 1.25, "LT95");
    expectFromData(f.lt[1], 2.0 + 20.0 / 70.0, "LT90");
    expectFromData(f.lt[2], 3.0 + 50.0 / 130.0, "LT80");
    expectFromData(f.lt[3], 4.0 + 20.0 / 120.0, "LT70");
    expectFromData(f.lt[4], 6.0, "LT50");
    EXPECT_FALSE(f.lt_at_reference.has_value());
}

TEST(LifetimeFigures, LT50ProjectedFromExactStretchedExponentialData) {
    // L = 1000·exp(−(t/100 h)^0.6) for 40 hours: LT95 to LT70 fall inside the data, LT50 at
    // 100·(ln 2)^(1/0.6) = 54.3 h does not.
    const double tau = 100.0;
    const double beta = 0.6;
    QVector<double> luminance;
    for (int k = 0; k <= 40; ++k)
        luminance << 1000.0 * std::exp(-std::pow(k / tau, beta));
    const LifetimeFigures f = figuresOf(hourly(41, 30.0), luminance, LifetimeFigures::Reference{100.0, 1.5});

    ASSERT_TRUE(f.fit.has_value());
    expectClose(f.fit->tau_h, tau, 1e-6);
    expectClose(f.fit->beta, beta, 1e-6);
    expectClose(f.fit->r2, 1.0, 1e-9);
    // LT95 lies before the first hour: linear between the first two rows.
    expectFromData(f.lt[0], (950.0 - 1000.0) / (luminance[1] - 1000.0), "LT95");
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_FALSE(f.lt[i]->extrapolated);
    const double lt50 = tau * std::pow(std::log(2.0), 1.0 / beta);
    ASSERT_TRUE(f.lt[4].has_value());
    EXPECT_TRUE(f.lt[4]->extrapolated);
    expectClose(f.lt[4]->hours, lt50, 1e-6);
    expectClose(*f.lt[4]->beyond_data, lt50 / 40.0, 1e-6);
    EXPECT_FALSE(f.lt[4]->beyondCap());

    // At 100 cd/m² with n = 1.5 each lasts (1000/100)^1.5 times longer, flags kept.
    ASSERT_TRUE(f.lt_at_reference.has_value());
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& scaled = (*f.lt_at_reference)[i];
        ASSERT_TRUE(scaled.has_value());
        expectClose(scaled->hours, f.lt[i]->hours * std::pow(10.0, 1.5));
        EXPECT_EQ(scaled->extrapolated, f.lt[i]->extrapolated);
        EXPECT_EQ(scaled->beyond_data, f.lt[i]->beyond_data);
    }
}

TEST(LifetimeFigures, ProjectionsPastSixTimesTheDurationAreFlagged) {
    // β = 1, τ = 1000 h over 4 hours: LT50 = 1000·ln 2 h, 173 times the duration.
    QVector<double> luminance;
    for (int k = 0; k <= 4; ++k)
        luminance << 500.0 * std::exp(-k / 1000.0);
    const LifetimeFigures f = figuresOf(hourly(5, 0.0), luminance);
    ASSERT_TRUE(f.lt[4].has_value());
    expectClose(f.lt[4]->hours, 1000.0 * std::log(2.0), 1e-6);
    expectClose(*f.lt[4]->beyond_data, 1000.0 * std::log(2.0) / 4.0, 1e-6);
    EXPECT_TRUE(f.lt[4]->beyondCap());
}

TEST(LifetimeFigures, NoFitWithoutEnoughFallingRows) {
    struct Case {
        const char* what;
        QVector<double> luminance;
        std::optional<double> lt95, lt90;
    };
    const Case cases[] = {
        // Two rows below L0 after t0: too few to fit, and LT95 is never reached.
        {"too few rows for a fit", {1000.0, 990.0, 980.0}, {}, {}},
        // Rows at or above L0 do not count towards the fit.
        {"rows above L0", {1000.0, 1010.0, 990.0, 1000.0, 985.0}, {}, {}},
        // A recovering pixel: the straight line falls (β < 0), so no fit; LT95 and LT90 come
        // from the data, 0.5 h and on the row at 1 h.
        {"β below zero", {1000.0, 900.0, 950.0, 990.0}, 0.5, 1.0},
        {"dark pixel", {0.0, 0.0, 0.0, 0.0}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LifetimeFigures f =
            figuresOf(hourly(c.luminance.size()), c.luminance, LifetimeFigures::Reference{1.0, 1.0});
        EXPECT_FALSE(f.fit.has_value());
        if (c.lt95)
            expectFromData(f.lt[0], *c.lt95, "LT95");
        else
            EXPECT_FALSE(f.lt[0].has_value());
        if (c.lt90)
            expectFromData(f.lt[1], *c.lt90, "LT90");
        else
            EXPECT_FALSE(f.lt[1].has_value());
        for (std::size_t i = 2; i < 5; ++i)
            EXPECT_FALSE(f.lt[i].has_value());
    }
}

TEST(LifetimeFigures, HeaderAloneAndASingleRow) {
    const LifetimeFigures empty = figuresOf({}, {}, LifetimeFigures::Reference{100.0, 1.7});
    EXPECT_EQ(empty.rows, 0);
    EXPECT_FALSE(empty.l0 || empty.t0_h || empty.duration_h || empty.fit);
    ASSERT_TRUE(empty.lt_at_reference.has_value());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(empty.lt[i] || (*empty.lt_at_reference)[i]);

    const LifetimeFigures one = figuresOf({12.0}, {300.0});
    EXPECT_EQ(one.rows, 1);
    EXPECT_EQ(*one.duration_h, 0.0);
    EXPECT_FALSE(one.fit.has_value());
}

} // namespace
