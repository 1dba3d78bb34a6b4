// The pixel rules of a lifetime test against the simulated test system on a pseudo-terminal: what
// reaches the wire when a pixel shorts, opens or reaches the stop level, and that nothing changes
// on the wire while every pixel is healthy.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "common/Records.h"
#include "models/LifeMeasurement.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;

namespace {

// A cycle record or the events that follow it, in arrival order.
struct Arrivals {
    QList<CycleRecord> cycles;
    // Events by the number of cycles that had arrived with them (the cycle that decided them).
    QList<QPair<int, PixelEvent>> events;

    explicit Arrivals(const QList<QVariant>& records) {
        for (const QVariant& record : records) {
            if (record.userType() == qMetaTypeId<PixelEvents>()) {
                for (const PixelEvent& event : record.value<PixelEvents>())
                    events << qMakePair(int(cycles.size()), event);
            } else {
                cycles << record.value<CycleRecord>();
            }
        }
    }
    std::optional<PixelEvent> of(int pixel) const {
        for (const auto& [cycle, event] : events)
            if (event.pixel == pixel)
                return event;
        return std::nullopt;
    }
    int cycleOf(int pixel) const {
        for (const auto& [cycle, event] : events)
            if (event.pixel == pixel)
                return cycle;
        return -1;
    }
    int rowsOf(int pixel) const {
        int rows = 0;
        for (const CycleRecord& cycle : cycles)
            rows += cycle.contains(pixel) ? 1 : 0;
        return rows;
    }
};

QString pinOn(int pixel) {
    return QStringLiteral("smartio set value pin %1 True").arg(pixel - 1);
}

class LifeRulesRunTest : public ::testing::Test {
protected:
    SettingsDict settingsFor(const QList<int>& pixels, double durationSeconds, int stopAt = 0,
                             int switchOut = 1) {
        SettingsDict settings = lifetimeSettings(sim.address());
        settings.set("LIFETIME", "duration", durationSeconds / 3600.0);
        settings.set("LIFETIME", "interval", 0.0);
        settings.set("LIFETIME", "hold_v", 3.0);
        settings.set("DEVICE", "pixel_list", pixels);
        settings.set("RULES", "switch_out", switchOut);
        settings.set("RULES", "stop_at", stopAt);
        return settings;
    }
    // Stops the run once `more` cycles have arrived after the first event.
    void stopCyclesAfterTheFirstEvent(WorkerRun& run, int more) {
        run.onEvent = [this, &run, more](const QString& event) {
            if (event != "measdata")
                return;
            const Arrivals arrivals(run.records);
            if (!arrivals.events.isEmpty() && arrivals.cycles.size() >= arrivals.events.first().first + more)
                model.setStop();
        };
    }

    QTemporaryDir dir;
    SimulatorFixture sim;
    LifeMeasurement model;
    WorkerRun run{runFunctionOf(model)};
};

TEST_F(LifeRulesRunTest, AShortedPixelIsNeverSwitchedOnAgainAndTheOthersGoOnUndisturbed) {
    // Pixel 2 shorts some 6 s after the start: in the second cycle or so.
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--short-after", "2:0.0017"});
    stopCyclesAfterTheFirstEvent(run, 1);
    ASSERT_TRUE(run.run(settingsFor({1, 2, 3, 4}, 3600.0)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    const Arrivals arrivals(run.records);

    // Two cycles without a reading: switched out at the second, with the reading that showed it.
    ASSERT_EQ(arrivals.events.size(), 1);
    const PixelEvent shorted = *arrivals.of(2);
    EXPECT_EQ(shorted.reason, "shorted");
    EXPECT_TRUE(shorted.switched_out);
    EXPECT_EQ(shorted.text, "Pixel 2 switched out: shorted (no reading at 3 V in two consecutive cycles)");
    const int decided = arrivals.cycleOf(2);
    ASSERT_GE(decided, 2);
    EXPECT_EQ(arrivals.rowsOf(2), decided);
    EXPECT_EQ(arrivals.cycles[decided - 1].at(2).at("Current"), 0.0);
    EXPECT_EQ(arrivals.cycles[decided - 2].at(2).at("Current"), 0.0);
    EXPECT_EQ(shorted.time, arrivals.cycles[decided - 1].at(1).at("time"));
    ASSERT_GE(arrivals.cycles.size(), decided + 1);

    // The others keep a row in every cycle, at the hold voltage.
    for (const CycleRecord& cycle : arrivals.cycles)
        for (int pixel : {1, 3, 4}) {
            ASSERT_TRUE(cycle.contains(pixel));
            EXPECT_EQ(cycle.at(pixel).at("voltage"), 3.0);
            EXPECT_GT(cycle.at(pixel).at("Current"), 0.0);
        }

    // On the wire: pixel 2 was switched on alone in each cycle that measured it and together with
    // the others after each of those but the one that showed the short; never after it.
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count(pinOn(2)), 2 * decided - 1);
    const int lastOn = c.lastIndexOf(pinOn(2));
    const QStringList after = c.mid(lastOn + 1);
    for (int pixel : {1, 3, 4})
        EXPECT_GE(after.count(pinOn(pixel)), 2) << pixel;
    // All on together without it: range 1, then pins 0, 2 and 3.
    const int together = indexOf(after, "smu1 set range 1");
    ASSERT_GE(together, 0);
    EXPECT_EQ(after.mid(together, 4), (QStringList{"smu1 set range 1", pinOn(1), pinOn(3), pinOn(4)}));
    // And off together without it at a cycle's start.
    EXPECT_EQ(after.mid(together + 4, 3),
              (QStringList{"smartio set value pin 0 False", "smartio set value pin 2 False",
                           "smartio set value pin 3 False"}));
}

TEST_F(LifeRulesRunTest, AnOpenPixelStaysMeasuredAndIsMarkedOnce) {
    // Pixel 1, measured first in each cycle, loses its contact some 5 s after the start.
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--open-after", "1:0.0014"});
    stopCyclesAfterTheFirstEvent(run, 2);
    ASSERT_TRUE(run.run(settingsFor({1, 2}, 3600.0)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    const Arrivals arrivals(run.records);

    ASSERT_EQ(arrivals.events.size(), 1);
    const PixelEvent open = *arrivals.of(1);
    EXPECT_EQ(open.reason, "open");
    EXPECT_FALSE(open.switched_out);
    EXPECT_TRUE(open.text.startsWith("Pixel 1 open (")) << open.text.toStdString();
    EXPECT_TRUE(open.text.endsWith("); it stays measured")) << open.text.toStdString();
    // Measured in every cycle, before and after.
    EXPECT_EQ(arrivals.rowsOf(1), arrivals.cycles.size());
    EXPECT_EQ(arrivals.rowsOf(2), arrivals.cycles.size());
    EXPECT_LT(arrivals.cycles.last().at(1).at("Current"), 1e-9);
    // Switched on with the other after every cycle but the last, which the stop cut short.
    const QStringList c = sim.commands();
    EXPECT_GE(c.count(pinOn(1)), 2 * int(arrivals.cycles.size()) - 1);
}

TEST_F(LifeRulesRunTest, TheStopLevelSwitchesEachPixelOutWhenItsOwnRowsHaveCrossedAndEndsTheTest) {
    // Known ageing: the luminance falls as exp(-t/tau) with the hours a pixel is driven, whatever
    // its current, and the voltage does not drift; an hour passes every real second. Pixel 1 falls
    // twice as fast as pixel 2.
    const QString config = dir.filePath("ageing.ini");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[all]\nacceleration=0\nstretch=1\ndrift_v=0\n[pixel1]\nlifetime_h=10\n[pixel2]\nlifetime_h=20\n");
    file.close();
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--config", config, "--time-scale", "3600"});
    ASSERT_TRUE(run.run(settingsFor({1, 2}, 3600.0, 90)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    // Ended by its rules, long before its hour: as a test that reached its end.
    EXPECT_TRUE(run.result->toBool());
    const Arrivals arrivals(run.records);
    ASSERT_EQ(arrivals.events.size(), 2);

    for (int pixel : {1, 2}) {
        const std::optional<PixelEvent> event = arrivals.of(pixel);
        ASSERT_TRUE(event) << pixel;
        EXPECT_EQ(event->reason, "reached LT90");
        EXPECT_TRUE(event->text.startsWith(QStringLiteral("Pixel %1 reached LT90 at ").arg(pixel)));
        // The pixel's own rows: the third row at or below 90 % of its first is its last.
        QList<double> luminance;
        for (const CycleRecord& cycle : arrivals.cycles)
            if (cycle.contains(pixel))
                luminance << cycle.at(pixel).at("Luminance");
        ASSERT_GE(luminance.size(), 4) << pixel;
        const double level = 0.9 * luminance.first();
        const int n = luminance.size();
        for (int k = n - 3; k < n; ++k)
            EXPECT_LE(luminance[k], level) << pixel << " row " << k;
        EXPECT_FALSE(luminance[n - 4] <= level && luminance[n - 5] <= level && luminance[n - 6] <= level);
        EXPECT_EQ(arrivals.rowsOf(pixel), arrivals.cycleOf(pixel)) << pixel;
    }
    // Pixel 1 first; the test ended with the cycle that took pixel 2 out, with the switch-off.
    EXPECT_LT(arrivals.cycleOf(1), arrivals.cycleOf(2));
    EXPECT_EQ(arrivals.cycleOf(2), arrivals.cycles.size());
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count(pinOn(1)), 2 * arrivals.cycleOf(1) - 1);
    EXPECT_EQ(c.count("smu1 set enabled False"), 1);
    EXPECT_EQ(c.lastIndexOf("smu1 set voltage 0"), c.size() - 41);
}

TEST_F(LifeRulesRunTest, ASinglePixelTestWithAStopLevelEndsAtIt) {
    const QString config = dir.filePath("ageing.ini");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[all]\nacceleration=0\nstretch=1\ndrift_v=0\nlifetime_h=2\n");
    file.close();
    startSimulator(sim, Mode::Serial, quietArgs() + QStringList{"--config", config, "--time-scale", "3600"});
    ASSERT_TRUE(run.run(settingsFor({6}, 3600.0, 80)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_TRUE(run.result->toBool());
    const Arrivals arrivals(run.records);
    ASSERT_EQ(arrivals.events.size(), 1);
    EXPECT_EQ(arrivals.of(6)->reason, "reached LT80");
    EXPECT_EQ(arrivals.cycleOf(6), arrivals.cycles.size());
    const double first = arrivals.cycles.first().at(6).at("Luminance");
    for (int k = 1; k <= 3; ++k)
        EXPECT_LE(arrivals.cycles[arrivals.cycles.size() - k].at(6).at("Luminance"), 0.8 * first);
    EXPECT_EQ(sim.commands().count("smu1 set enabled False"), 1);
}

TEST_F(LifeRulesRunTest, AResumedTestKeepsItsSwitchedOutPixelsAndGoesOnFromItsRows) {
    startSimulator(sim, Mode::Serial, quietArgs());
    LifeMeasurement::Resume resume(100.0, std::chrono::steady_clock::now(), 4);
    resume.switched_out = {2};
    // Pixel 3's rows already hold three below 90 % of its first: a test cut off before it could act.
    const auto row = [](double time, double luminance) {
        return PointRecord{{"time", time},
                           {"voltage", 3.0},
                           {"Current", 1e-3},
                           {"Illuminance", 1.0},
                           {"Luminance", luminance},
                           {"White Count", 1.0},
                           {"Current Efficiency", 1.0},
                           {"Power Efficiency", 1.0}};
    };
    resume.rows = [row](const std::function<void(const CycleRecord&)>& each) {
        for (int k = 0; k < 4; ++k)
            each(CycleRecord{{1, row(20.0 * k, 100.0)}, {3, row(20.0 * k, k == 0 ? 100.0 : 50.0)}});
    };
    WorkerRun resumed{resumeFunctionOf(model, resume)};
    resumed.onEvent = [this](const QString& event) {
        if (event == "measdata")
            model.setStop();
    };
    ASSERT_TRUE(resumed.run(settingsFor({1, 2, 3}, 3600.0, 90)));
    ASSERT_FALSE(resumed.error.has_value()) << failureText(resumed, sim);
    const Arrivals arrivals(resumed.records);
    ASSERT_GE(arrivals.cycles.size(), 1);
    EXPECT_EQ(arrivals.cycles.first().keys(), std::vector<int>{1});
    ASSERT_EQ(arrivals.events.size(), 1);
    EXPECT_EQ(arrivals.of(3)->reason, "reached LT90");
    const QStringList c = sim.commands();
    EXPECT_EQ(c.count(pinOn(2)), 0);
    EXPECT_EQ(c.count(pinOn(3)), 0);
    EXPECT_EQ(c.count(pinOn(1)), 2); // alone, then with the pixels that remain (itself)
    EXPECT_EQ(resumed.messages, QStringList{"Measurement cycle 5"});
}

TEST_F(LifeRulesRunTest, WithHealthyPixelsTheRulesSendNotOneCommandMore) {
    startSimulator(sim, Mode::Serial, quietArgs());
    // Two cycles each: the first alone outlasts the second of duration.
    QList<QStringList> runs;
    const std::vector<SettingsDict> variants{settingsFor({7, 8}, 1.0, 0, 0), settingsFor({7, 8}, 1.0, 90, 1)};
    for (const SettingsDict& settings : variants) {
        LifeMeasurement fresh;
        WorkerRun one{runFunctionOf(fresh)};
        const int mark = sim.mark();
        ASSERT_TRUE(one.run(settings));
        ASSERT_FALSE(one.error.has_value()) << failureText(one, sim);
        EXPECT_EQ(Arrivals(one.records).cycles.size(), 2);
        EXPECT_TRUE(Arrivals(one.records).events.isEmpty());
        runs << sim.commands(mark);
    }
    EXPECT_EQ(runs[1], runs[0]);
}

} // namespace
