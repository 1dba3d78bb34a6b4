// Lifetime runs whose link is lost mid-test, against the simulator's fault options over TCP: a few
// dropped commands are ridden out without losing a cycle; a system that stays away past the
// reconnection limit ends the test as cut off, switched off once it answers again, and the test
// goes on later.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "ModelTestSupport.h"
#include "models/LifeMeasurement.h"

using namespace ModelTest;
using Mode = SimulatorFixture::Mode;

namespace {

// One pixel on a fixed range, so each cycle sends exactly one one-shot.
SettingsDict settingsFor(const QString& address, double durationSeconds, double intervalSeconds) {
    SettingsDict settings = lifetimeSettings(address);
    settings.set("LIFETIME", "duration", durationSeconds / 3600.0);
    settings.set("LIFETIME", "interval", intervalSeconds / 60.0);
    settings.set("LIFETIME", "hold_v", 3.0);
    settings.set("SYSTEM", "led_i_range", 2);
    settings.set("DEVICE", "pixel_list", QList<int>{6});
    return settings;
}

double timeOf(const QVariant& cycle) {
    return cycle.value<CycleRecord>().at(6).at("time");
}

TEST(LifeOutageTest, AFewDroppedCommandsAreRiddenOutAndEveryCycleIsKept) {
    SimulatorFixture sim;
    // The second and third one-shots (the cycle due at 2 s and its first repeat) meet a closed
    // connection.
    startSimulator(sim, Mode::Tcp,
                   quietArgs() + QStringList{"--fault", "close", "--fault-match", "smu1 oneshot",
                                             "--fault-after", "1", "--fault-count", "2"});
    LifeMeasurement model;
    model.reconnect_limit = std::chrono::seconds(30);
    WorkerRun run(runFunctionOf(model));
    ASSERT_TRUE(run.run(settingsFor(sim.address(), 8.0, 2.0)));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_TRUE(run.result->toBool());
    EXPECT_FALSE(model.connectionGaveOut());

    // Lost once, in red; back after the waits of 1 and 2 s.
    EXPECT_EQ(run.failures,
              QStringList{QStringLiteral("Connection to %1 lost; retrying").arg(sim.address())});
    ASSERT_EQ(run.messages.size(), 2) << run.messages.join('|').toStdString();
    EXPECT_TRUE(QRegularExpression("^Connection restored after [3-6] s$").match(run.messages[1]).hasMatch())
        << run.messages[1].toStdString();

    // Every due time of the schedule, 0 to 8 s, has its cycle; the one the drop met keeps the time
    // it started at, and the ones due meanwhile come straight after it.
    ASSERT_EQ(run.records.size(), 5) << logText(sim);
    for (int k = 0; k < 5; ++k)
        EXPECT_GE(timeOf(run.records[k]), 2.0 * k) << k;
    EXPECT_LT(timeOf(run.records[1]), 2.5);
    EXPECT_GT(timeOf(run.records[2]), 4.5); // due at 4 s, after the outage of some 3 s
    EXPECT_EQ(sim.commands().count("smu1 oneshot 3.0"), 5 + 2);
    EXPECT_EQ(sim.commands().count("smu1 set enabled False"), 1);
}

TEST(LifeOutageTest, ASystemAwayPastTheLimitEndsTheTestSwitchedOffAndTheTestGoesOnLater) {
    SimulatorFixture sim;
    // The second one-shot (the cycle due at 2 s) sends the system away for 6 s; the link is waited
    // for 4 s, then the switch-off is tried for 4 s more and meets the system back.
    startSimulator(sim, Mode::Tcp,
                   quietArgs() + QStringList{"--fault", "away", "--away-for", "6", "--fault-match",
                                             "smu1 oneshot", "--fault-after", "1"});
    LifeMeasurement model;
    model.reconnect_limit = std::chrono::seconds(4);
    WorkerRun run(runFunctionOf(model));
    const SettingsDict settings = settingsFor(sim.address(), 20.0, 2.0);
    ASSERT_TRUE(run.run(settings));
    ASSERT_FALSE(run.error.has_value()) << failureText(run, sim);
    EXPECT_FALSE(run.result->toBool());
    EXPECT_TRUE(model.connectionGaveOut());

    ASSERT_EQ(run.failures.size(), 2) << run.messages.join('|').toStdString();
    EXPECT_EQ(run.failures[0], QStringLiteral("Connection to %1 lost; retrying").arg(sim.address()));
    EXPECT_TRUE(run.failures[1].startsWith(
        QStringLiteral("Lifetime test stopped: the system at %1 did not answer for 4 s (")
            .arg(sim.address())))
        << run.failures[1].toStdString();
    EXPECT_TRUE(run.failures[1].endsWith(
        "The system was switched off. The test can be resumed once the system answers again."))
        << run.failures[1].toStdString();
    ASSERT_EQ(run.records.size(), 1); // the cycle the outage met is not reported

    // The switch-off came once the system was back, and is the last thing it heard.
    const QList<SimLogEntry> log = sim.log();
    int back = -1;
    for (int i = 0; i < log.size(); ++i)
        if (log[i].kind == "note" && log[i].text == "back")
            back = i;
    ASSERT_GE(back, 0) << logText(sim);
    const QStringList after = sim.commands(back);
    ASSERT_FALSE(after.isEmpty()) << logText(sim);
    EXPECT_EQ(after.first(), "smu1 set voltage 0");
    EXPECT_EQ(after.value(1), "smu1 set enabled False");
    EXPECT_EQ(after.filter("oneshot").size(), 0);

    // Later (as though 12 s of the test had passed), the test goes on to its end.
    const LifeMeasurement::Resume resume{12.0, std::chrono::steady_clock::now(), int(run.records.size())};
    WorkerRun resumed{resumeFunctionOf(model, resume)};
    ASSERT_TRUE(resumed.run(settings));
    ASSERT_FALSE(resumed.error.has_value()) << failureText(resumed, sim);
    EXPECT_TRUE(resumed.result->toBool());
    EXPECT_FALSE(model.connectionGaveOut());
    EXPECT_TRUE(resumed.failures.isEmpty()) << resumed.failures.join('|').toStdString();
    ASSERT_GE(resumed.records.size(), 2);
    EXPECT_GE(timeOf(resumed.records.first()), 12.0);
    EXPECT_GE(timeOf(resumed.records.last()), 20.0);
}

} // namespace
