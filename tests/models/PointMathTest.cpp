// Light cleaning, luminance, efficiencies, zero records and the settle wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "models/PointMath.h"
#include "models/RangeTables.h"
#include "models/SettleWait.h"

namespace {

using namespace PointMath;

// The upper limit is inclusive: 400000000 is kept and 400000000.1 becomes 0, as does even the
// tiniest negative reading. The other zeros are particular values of a range, not a lower
// threshold: on range 1, 0.1152 is zeroed while the smaller 0.0144 is kept, and on range 2 it is
// the other way round.
TEST(PointMath, IlluminanceCleaningTable) {
    struct Case {
        double reading;
        int range;
        double expected;
    };
    const std::vector<Case> cases{
        {400000000.1, 0, 0.0}, {-5.0, 1, 0.0},      {400000000.0, 0, 400000000.0}, {-1e-300, 2, 0.0},
        {0.1152, 1, 0.0},      {0.2304, 1, 0.2304}, {1.8432, 0, 1.8432},           {0.0144, 2, 0.0},
        {0.1152, 2, 0.1152},   {0.0144, 1, 0.0144}, {1.8432, 1, 1.8432},           {250.0, 1, 250.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanIlluminance(c.reading, c.range), c.expected) << c.reading << " on range " << c.range;
}

TEST(PointMath, LuminanceFromIlluminanceAndArea) {
    EXPECT_DOUBLE_EQ(luminance(123.5, 0.0001), 123.5);
    // The result scales with 0.0001 / area: 250 * 0.0001 / 0.000004 = 6250. With an area of 0.0001
    // the factor is 1, as in the line above.
    EXPECT_NEAR(luminance(250.0, 0.04 * 0.0001), 6250.0, 1e-9);
}

TEST(PointMath, EfficienciesAboveTheThresholdOnly) {
    PointRecord record{{"voltage", 3.0},
                       {"Current", 0.001},
                       {"Illuminance", 100.0},
                       {"Luminance", 100.0},
                       {"White Count", 7.0}};
    const PointRecord full = calculateEfficiency(record, 3, 0.0001);
    // 100 * 0.0001 / 0.001 = 10, and the power figure is 10 * pi / 3 V. Both are compared exactly,
    // so even a reordered calculation that rounds differently can fail here.
    EXPECT_EQ(full.at("Current Efficiency"), 10.0);
    EXPECT_EQ(full.at("Power Efficiency"), 10.471975511965978);
    // Appended after the existing keys, in this order.
    const std::vector<QString> keys = full.keys();
    ASSERT_EQ(keys.size(), 7u);
    EXPECT_EQ(keys[5], "Current Efficiency");
    EXPECT_EQ(keys[6], "Power Efficiency");

    // A current exactly at its range's threshold, positive or negative, gives zeros.
    for (int range = 1; range <= 5; ++range) {
        for (double sign : {1.0, -1.0}) {
            // The table starts at index 0 and the ranges at 1. The comparison must be strict, as a
            // current equal to the threshold still counts as none.
            record.insert("Current", sign * RangeTables::i_accuracy[std::size_t(range - 1)]);
            const PointRecord at = calculateEfficiency(record, range, 0.0001);
            EXPECT_EQ(at.at("Current Efficiency"), 0.0) << range;
            EXPECT_EQ(at.at("Power Efficiency"), 0.0) << range;
        }
    }
    // Judged by magnitude: a negative current above the threshold gives signed efficiencies.
    record.insert("Current", -0.001);
    EXPECT_EQ(calculateEfficiency(record, 3, 0.0001).at("Current Efficiency"), -10.0);
    // 0 V above the threshold is IEEE arithmetic, not an error.
    record.insert("Current", 0.001);
    record.insert("voltage", 0.0);
    EXPECT_TRUE(std::isinf(calculateEfficiency(record, 3, 0.0001).at("Power Efficiency")));
}

// Range 0 has no threshold of its own and borrows that of range 1: 0.0005 A gives zero, while
// 0.00051 A gives 100 * 0.0001 / 0.00051, about 19.6.
TEST(PointMath, OverRangeStateUsesTheThresholdOfRangeOne) {
    PointRecord record{{"voltage", 3.0}, {"Current", 0.0005}, {"Luminance", 100.0}};
    EXPECT_EQ(calculateEfficiency(record, 0, 0.0001).at("Current Efficiency"), 0.0);
    record.insert("Current", 0.00051);
    EXPECT_GT(calculateEfficiency(record, 0, 0.0001).at("Current Efficiency"), 0.0);
    EXPECT_EQ(RangeTables::efficiencyThreshold(0), RangeTables::efficiencyThreshold(1));
}

TEST(PointMath, ZeroRecordCarriesTheSignCorrectedSetVoltage) {
    // The second argument marks an inverted pixel and flips the sign, so -4 V is recorded as 4 V.
    const PointRecord inverted = zeroRecord(-4.0, true);
    EXPECT_EQ(inverted.at("voltage"), 4.0);
    const QStringList keys = Quantities::recordKeys();
    for (const QString& key : keys) {
        if (key != "voltage") {
            EXPECT_EQ(inverted.at(key), 0.0) << key.toStdString();
        }
    }
    EXPECT_EQ(zeroRecord(2.5, false).at("voltage"), 2.5);
    // Compares the order of the keys too, not just their presence.
    EXPECT_EQ(inverted.keys(), std::vector<QString>(keys.begin(), keys.end()));
}

TEST(PointMath, PixelRecordGrowsPointByPointInKeyOrder) {
    PixelRecord pixel = emptyPixelRecord();
    ASSERT_EQ(pixel.size(), 7u);
    appendPoint(pixel, makeRecord(1.0, 0.002, 10.0, 10.0, 3.0, 2, 0.0001));
    // A zero record adds a value to each list checked below, so index 1 means the same point in
    // all of them. The first point's efficiency is 10 * 0.0001 / 0.002 = 0.5.
    appendPoint(pixel, zeroRecord(1.5, false));
    EXPECT_EQ(pixel.at("voltage"), (QVector<double>{1.0, 1.5}));
    EXPECT_EQ(pixel.at("Current"), (QVector<double>{0.002, 0.0}));
    EXPECT_EQ(pixel.at("Current Efficiency"), (QVector<double>{0.5, 0.0}));
}

TEST(SettleWait, StopDuringALongWaitEndsItAtOnce) {
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop = true;
    });
    const auto begin = std::chrono::steady_clock::now();
    // False means that the wait was cut short. The stop comes from a second thread after about 30
    // ms, while this one is already waiting.
    EXPECT_FALSE(settleWait(10.0, stop, false));
    const auto waited = std::chrono::steady_clock::now() - begin;
    // Joined before the thread object goes out of scope, since destroying a joinable std::thread
    // ends the program; the time was taken before, so the join does not count.
    stopper.join();
    // Generous bound for a loaded machine; the point is that 10 s are not waited out.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(SettleWait, ComplianceEndsTheWaitAtTheFirstPollButZeroSecondsNeverPoll) {
    std::atomic<bool> stop{true};
    // Stop and compliance are both set here, yet a wait of zero seconds still reports success.
    EXPECT_TRUE(settleWait(0.0, stop, true));
    // Cleared so that compliance alone can end the next wait.
    stop = false;
    EXPECT_FALSE(settleWait(10.0, stop, true));
    const auto begin = std::chrono::steady_clock::now();
    // With nothing to interrupt it, the wait returns true and must last its full 20 ms.
    EXPECT_TRUE(settleWait(0.02, stop, false));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(20));
}

} // namespace
