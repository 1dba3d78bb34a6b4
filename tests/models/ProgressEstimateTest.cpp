// Progress texts and the time-left figures of both runs, fed with made-up times.
#include <gtest/gtest.h>

#include <cmath>

#include <QRegularExpression>

#include "models/EngineTimings.h"
#include "models/LifetimeEstimate.h"
#include "models/ProgressText.h"
#include "models/RunProgress.h"
#include "models/SettingsDefaults.h"
#include "models/SweepEstimate.h"

namespace {

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Characterisation settings on a serial line: fixed range 1, no light, 0 to 1 V by 0.1 (11 points).
SettingsDict sweepSettings(int pixels, double settle) {
    SettingsDict s = SettingsDefaults::initialCharacterisation();
    s.set("SYSTEM", "address", QStringLiteral("/dev/ttyACM0"));
    s.set("SYSTEM", "led_i_range", 1);
    s.set("IVL", "meas_light", 0);
    s.set("IVL", "settle_time", settle);
    QList<int> list;
    for (int p = 1; p <= pixels; ++p)
        list << p;
    s.set("DEVICE", "pixel_list", list);
    return s;
}

TEST(ProgressText, Durations) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"},          {-3, "0 s"},         {44.6, "45 s"},     {80, "1 min 20 s"},
        {120, "2 min"},      {599, "9 min 59 s"}, {725, "12 min"},    {3599, "1 h"},
        {7500, "2 h 5 min"}, {86399, "1 d"},      {93600, "1 d 2 h"}, {3 * 86400 + 4 * 3600, "3 d 4 h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressText::duration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    EXPECT_EQ(ProgressText::timeLeft(80), QStringLiteral("about 1 min 20 s left"));
    EXPECT_EQ(ProgressText::timeLeft(0.2), QStringLiteral("less than 1 s left"));
    EXPECT_EQ(ProgressText::timeLeft(std::nan("")), QStringLiteral("less than 1 s left"));
}

TEST(ProgressText, HoursAndEndOfDay) {
    EXPECT_EQ(ProgressText::elapsedHours(5400, 7200), QStringLiteral("Elapsed 1.50 h of 2 h"));
    EXPECT_EQ(ProgressText::elapsedHours(12 * 3600, 100 * 3600), QStringLiteral("Elapsed 12.0 h of 100 h"));
    // Past the duration (the last cycle, the switch-off) it reads the whole duration.
    EXPECT_EQ(ProgressText::elapsedHours(7300, 7200), QStringLiteral("Elapsed 2.00 h of 2 h"));

    const QDateTime now(QDate(2024, 6, 3), QTime(9, 15)); // a Monday
    EXPECT_EQ(ProgressText::endsAbout(QDateTime(QDate(2024, 6, 3), QTime(14, 35)), now),
              QStringLiteral("ends about 14:35"));
    EXPECT_EQ(ProgressText::endsAbout(QDateTime(QDate(2024, 6, 4), QTime(8, 5)), now),
              QStringLiteral("ends about Tue 08:05"));
    EXPECT_EQ(ProgressText::endsAbout(QDateTime(QDate(2024, 6, 12), QTime(14, 35)), now),
              QStringLiteral("ends about 12 Jun 14:35"));
}

TEST(SweepEstimate, BeforeTheRunItIsTheSumOfTheMandatedWaits) {
    const SweepEstimate e(sweepSettings(4, 0.5));
    ASSERT_TRUE(e.valid());
    EXPECT_EQ(e.pixelCount(), 4);
    EXPECT_EQ(e.pointsPerPixel(), 11);
    // Serial line: 1 ms per command, 50 ms per pause; a point is two one-shots and the settle time.
    EXPECT_NEAR(e.perPoint(), 0.5 + 2 * 0.001, 1e-9);
    // The switch-off sequence lasts at least 1.45 s, plus its 41 commands.
    EXPECT_NEAR(e.switchOff(), 1.45 + 41 * 0.001, 1e-9);
    EXPECT_NEAR(e.leadIn(), 25 * 0.05 + 26 * 0.001 + e.perPoint(), 1e-9);
    EXPECT_NEAR(e.remaining(0), 4 * (e.leadIn() + 10 * e.perPoint() + e.switchOff()), 1e-9);
    EXPECT_EQ(e.text(0).left(28), QString::fromUtf8("Pixel 1 of 4 · point 0 of 11"));

    // Over TCP every command also waits out the 70 ms of silence that ends a reply.
    SettingsDict tcp = sweepSettings(4, 0.5);
    tcp.set("SYSTEM", "address", QStringLiteral("192.0.2.7"));
    EXPECT_NEAR(SweepEstimate(tcp).switchOff(), 1.45 + 41 * 0.071, 1e-9);

    // Hysteresis measures the turning point once: 2n - 1 points.
    SettingsDict back = sweepSettings(1, 0);
    back.set("IVL", "hysteresis", 1);
    EXPECT_EQ(SweepEstimate(back).pointsPerPixel(), 21);
}

TEST(SweepEstimate, SettingsTheRunRefusesGiveNoEstimate) {
    SettingsDict zero = sweepSettings(2, 0);
    zero.set("IVL", "inc_v", 0.0);
    SettingsDict none = sweepSettings(0, 0);
    SettingsDict badRange = sweepSettings(2, 0);
    badRange.set("SYSTEM", "led_i_range", 9);
    SettingsDict missing = sweepSettings(2, 0);
    missing.setSection("IVL", {});
    for (const SettingsDict& s : {zero, none, badRange, missing}) {
        const SweepEstimate e(s);
        EXPECT_FALSE(e.valid());
        EXPECT_TRUE(e.text(3).isEmpty());
        EXPECT_EQ(e.remaining(3), 0.0);
    }
}

TEST(SweepEstimate, MeasuredTimesReplaceTheWaits) {
    // Two pixels of 11 points; the instrument takes 0.3 s per point, 2 s to start a pixel (to its
    // first point) and 3 s to switch one off.
    SweepEstimate e(sweepSettings(2, 0.1));
    double t = 0.5;
    e.pixelStarted(t);
    t += 2.0;
    e.pointMeasured(1, t);
    for (int p = 2; p <= 6; ++p) {
        t += 0.3;
        e.pointMeasured(p, t);
    }
    EXPECT_NEAR(e.leadIn(), 2.0, 1e-9);
    // The points took 0.198 s more than their waits: the link's cost of their three operations (a
    // connection, two one-shots), which the switch-off's 42 operations pay too until it is measured.
    EXPECT_NEAR(e.linkCost(), (0.3 - 0.102) / 3, 1e-9);
    EXPECT_NEAR(e.switchOff(), 1.45 + 41 * 0.001 + 42 * e.linkCost(), 1e-9);
    // Five measured points and the waits' 0.102 s as one more.
    EXPECT_NEAR(e.perPoint(), (5 * 0.3 + 0.102) / 6, 1e-9);
    const double point = e.perPoint();
    const double left = 5 * point + e.switchOff() + (2.0 + 10 * point + e.switchOff());
    EXPECT_NEAR(e.remaining(t), left, 1e-9);
    // Half a point later, half a point less.
    EXPECT_NEAR(e.remaining(t + point / 2), left - point / 2, 1e-9);
    EXPECT_EQ(
        e.text(t),
        QString::fromUtf8("Pixel 1 of 2 · point 6 of 11 · about %1 left").arg(ProgressText::duration(left)));

    // A point that overruns its figure counts as ending now: what comes after it still counts.
    EXPECT_NEAR(e.remaining(t + 60), 4 * point + e.switchOff() + (2.0 + 10 * point + e.switchOff()), 1e-9);

    for (int p = 7; p <= 11; ++p) {
        t += 0.3;
        e.pointMeasured(p, t);
    }
    t += 3.0;
    e.pixelStarted(t);
    EXPECT_NEAR(e.switchOff(), 3.0, 1e-9);
    EXPECT_EQ(e.pixelOrdinal(), 2);
    EXPECT_EQ(e.pointsDone(), 0);
    EXPECT_NEAR(e.remaining(t), 2.0 + 10 * e.perPoint() + 3.0, 1e-9);
    EXPECT_NEAR(e.perPoint(), 0.3, 0.03);
}

SettingsDict lifetimeSettings(double hours, double minutes, QList<int> pixels) {
    SettingsDict s = SettingsDefaults::initialLifetime();
    s.set("SYSTEM", "address", QStringLiteral("/dev/ttyACM0"));
    s.set("LIFETIME", "duration", hours);
    s.set("LIFETIME", "interval", minutes);
    s.set("DEVICE", "pixel_list", pixels);
    return s;
}

TEST(LifetimeEstimate, EndIsTheLastDueTimeAfterTheRunsOwnStart) {
    LifetimeEstimate e(lifetimeSettings(2, 30, {1}));
    ASSERT_TRUE(e.valid());
    EXPECT_EQ(e.totalCycles(), 5); // 0, 0.5, 1, 1.5 and 2 h
    const double switchOff = EngineTimings::seconds(EngineTimings::kSwitchOff, false);
    // Before any cycle: the waits before the first one (the output's settling second among them).
    EXPECT_GT(e.expectedEnd(), 7200 + 1.0 + switchOff);
    EXPECT_LT(e.expectedEnd(), 7200 + 5.0);

    // The first cycle (started at 0.02 s on the run's clock) is reported 4 s after the start.
    e.cycleMeasured(4.0, 0.02);
    EXPECT_NEAR(e.expectedEnd(), 3.98 + 7200 + switchOff, 1e-9);
    const QDateTime start(QDate(2024, 6, 3), QTime(9, 0));
    EXPECT_EQ(e.text(4.0, start),
              QString::fromUtf8("Elapsed 0.00 h of 2 h · cycle 1 of 5 · ends about 11:00"));
    // A later cycle that started 0.5 s late on its due time says the same.
    e.cycleMeasured(1804.5, 1800.52);
    EXPECT_NEAR(e.expectedEnd(), 3.98 + 7200 + switchOff, 1e-9);
    EXPECT_EQ(e.text(5400, start),
              QString::fromUtf8("Elapsed 1.50 h of 2 h · cycle 2 of 5 · ends about 11:00"));
}

TEST(LifetimeEstimate, CyclesLongerThanTheIntervalSetThePace) {
    // One-minute interval, four pixels whose cycles take 90 s: they run back to back.
    LifetimeEstimate e(lifetimeSettings(0.1, 1, {1, 2, 3, 4}));
    EXPECT_EQ(e.totalCycles(), 7);
    double t = 95;
    for (int c = 0; c < 3; ++c, t += 90)
        e.cycleMeasured(t, c * 90.0 + 5);
    // Cycle 3 arrived at 275 s; four more follow at 90 s each.
    EXPECT_NEAR(e.expectedEnd(), 275 + 4 * 90 + EngineTimings::seconds(EngineTimings::kSwitchOff, false),
                1e-9);
}

// A resumed test counts the cycles its files held, and its end stays where the first run put it.
TEST(LifetimeEstimate, AResumedTestCountsOnFromItsEarlierCycles) {
    LifetimeEstimate e(lifetimeSettings(2, 30, {1}));
    e.countEarlier(3);
    EXPECT_EQ(e.cycles(), 3);
    // The first cycle of the resumed run is the test's fourth, due at 1.5 h of the test's time.
    e.cycleMeasured(5404.0, 5400.02);
    EXPECT_EQ(e.cycles(), 4);
    const double switchOff = EngineTimings::seconds(EngineTimings::kSwitchOff, false);
    EXPECT_NEAR(e.expectedEnd(), 3.98 + 7200 + switchOff, 1e-9);
    const QDateTime start(QDate(2024, 6, 3), QTime(9, 0));
    EXPECT_EQ(e.text(5404.0, start),
              QString::fromUtf8("Elapsed 1.50 h of 2 h · cycle 4 of 5 · ends about 11:00"));
}

// The progress of a resumed test runs on the test's clock: from its time 0, with its earlier cycles.
TEST(RunProgress, AResumedTestsProgressCountsFromTheTestsStart) {
    RunProgress progress(RunProgress::Kind::Lifetime, lifetimeSettings(2, 30, {1}));
    progress.resumeFrom(QDateTime::currentDateTime().addSecs(-1800), 3);
    EXPECT_NEAR(progress.elapsed(), 1800.0, 60.0);
    const QString text = progress.text();
    EXPECT_TRUE(text.startsWith("Elapsed 0.5")) << text.toStdString();
    EXPECT_TRUE(text.contains("cycle 3 of 5")) << text.toStdString();
}

TEST(LifetimeEstimate, IntervalZeroAndEmptyCycles) {
    LifetimeEstimate back(lifetimeSettings(1, 0, {1}));
    EXPECT_EQ(back.totalCycles(), 0);
    EXPECT_TRUE(back.text(10, QDateTime::currentDateTime()).contains(QString::fromUtf8("· cycle 0 ·")));
    // A cycle without pixels carries no time: counted, the figures stay.
    LifetimeEstimate empty(lifetimeSettings(1, 10, {}));
    const double before = empty.expectedEnd();
    empty.cycleMeasured(2.0, std::nullopt);
    EXPECT_EQ(empty.cycles(), 1);
    EXPECT_EQ(empty.expectedEnd(), before);

    SettingsDict bad = lifetimeSettings(1, 10, {1});
    bad.set("SYSTEM", "lux_range", 7);
    EXPECT_FALSE(LifetimeEstimate(bad).valid());
}

} // namespace
