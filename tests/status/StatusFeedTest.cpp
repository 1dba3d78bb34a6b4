// The feed's snapshot and its document: every pixel's latest point and its LTx figures as the
// analysis unit computes them, the run's state, the last messages; and a webhook that takes
// nothing never holds up what the feed publishes.
#include <gtest/gtest.h>

#include <cmath>

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "analysis/FigureJson.h"
#include "models/SettingsDefaults.h"
#include "status/StatusFeed.h"
#include "status/StatusServer.h"
#include "status/WebhookNotifier.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::dig;

// One cycle of a stretched-exponential decay, pixel p with its own lifetime.
CycleRecord cycleAt(double hours, const QList<int>& pixels) {
    CycleRecord cycle;
    for (int p : pixels) {
        PointRecord point;
        point.insert(QStringLiteral("time"), hours * 3600.0);
        point.insert(QStringLiteral("voltage"), 3.0 + 0.01 * hours);
        point.insert(QStringLiteral("Current"), 1e-3);
        point.insert(QStringLiteral("Luminance"), 100.0 * std::exp(-std::pow(hours / (5.0 * p), 0.8)));
        cycle.insert(p, point);
    }
    return cycle;
}

TEST(StatusFeedTest, TheDocumentHoldsEveryPixelWithTheAnalysisUnitsFiguresOfAllItsRows) {
    StatusFeed feed(QStringLiteral("quarvel"), true, true);
    const QList<int> pixels{1, 3, 12};
    feed.lifetimeStarting(QStringLiteral("Dev"), pixels, 10.0);
    EXPECT_EQ(feed.snapshot().lifetime->state, QStringLiteral("starting"));
    QVector<double> times;
    QMap<int, QVector<double>> luminance;
    for (int k = 0; k <= 120; ++k) {
        const double hours = 0.05 * k;
        const CycleRecord cycle = cycleAt(hours, pixels);
        // The first half as a resumed test's earlier rows, the rest as they are measured.
        if (k < 60)
            feed.earlierCycle(cycle);
        else
            feed.lifetimeCycle(cycle);
        times.append(hours * 3600.0);
        for (int p : pixels)
            luminance[p].append(cycle.at(p).at(QStringLiteral("Luminance")));
    }
    // What analyse --json gives for the same rows.
    QMap<int, QJsonObject> expected;
    for (int pixel : pixels) {
        DataFile file;
        file.kind = DataKind::Lifetime;
        file.record.insert(QStringLiteral("time"), times);
        file.record.insert(QStringLiteral("Luminance"), luminance[pixel]);
        expected.insert(pixel, FigureJson::lifetimes(LifetimeFigures::of(file).lt));
    }
    // The figures of all the rows arrive from their own thread after the last cycle.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        const QJsonArray list = dig(feed.snapshot().toJson(), {"lifetime", "pixels"}).toArray();
        for (int i = 0; i < pixels.size(); ++i)
            if (list.size() != pixels.size() ||
                dig(list, {QByteArray::number(i).constData(), "lt"}).toObject() != expected[pixels[i]])
                return false;
        return true;
    }));
    const QJsonObject doc = feed.snapshot().toJson();
    const QJsonObject life = doc[QStringLiteral("lifetime")].toObject();
    EXPECT_EQ(life[QStringLiteral("state")].toString(), QStringLiteral("running"));
    EXPECT_EQ(life[QStringLiteral("device")].toString(), QStringLiteral("Dev"));
    EXPECT_NEAR(life[QStringLiteral("elapsed_h")].toDouble(), 6.0, 1e-9);
    EXPECT_NEAR(life[QStringLiteral("time_left_h")].toDouble(), 4.0, 1e-9);
    EXPECT_FALSE(life[QStringLiteral("started")].toString().isEmpty());
    const QJsonArray list = life[QStringLiteral("pixels")].toArray();
    ASSERT_EQ(list.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject p = list[i].toObject();
        const int pixel = pixels[i];
        EXPECT_EQ(p[QStringLiteral("pixel")].toInt(), pixel);
        EXPECT_EQ(p[QStringLiteral("state")].toString(), QStringLiteral("measuring"));
        EXPECT_TRUE(p[QStringLiteral("reason")].isNull());
        EXPECT_DOUBLE_EQ(p[QStringLiteral("time_s")].toDouble(), 6.0 * 3600.0);
        EXPECT_DOUBLE_EQ(p[QStringLiteral("current")].toDouble(), 1e-3);
        EXPECT_DOUBLE_EQ(p[QStringLiteral("voltage")].toDouble(), 3.06);
        EXPECT_DOUBLE_EQ(p[QStringLiteral("l_over_l0")].toDouble(),
                         luminance[pixel].last() / luminance[pixel].first());
        EXPECT_EQ(p[QStringLiteral("lt")].toObject(), expected[pixel]) << pixel;
    }
    // Pixel 1 (lifetime 5 h) has reached LT50 within 6 h; pixel 12 has not and is projected.
    EXPECT_FALSE(dig(list, {"0", "lt", "50", "extrapolated"}).toBool());
    EXPECT_TRUE(dig(list, {"2", "lt", "50", "extrapolated"}).toBool());

    feed.pixelSwitchedOut(3, QStringLiteral("L/L0 below 0.5"));
    const QJsonObject out = dig(feed.snapshot().toJson(), {"lifetime", "pixels", "1"}).toObject();
    EXPECT_EQ(out[QStringLiteral("state")].toString(), QStringLiteral("switched out"));
    EXPECT_EQ(out[QStringLiteral("reason")].toString(), QStringLiteral("L/L0 below 0.5"));

    // At the end the figures stay; the pixels still measured read "ended", the switched-out one
    // keeps its state and reason.
    feed.lifetimeEnded(RunNotice::Kind::Stopped, QStringLiteral("Measurement stopped"));
    const QJsonObject ended = feed.snapshot().toJson()[QStringLiteral("lifetime")].toObject();
    EXPECT_EQ(ended[QStringLiteral("state")].toString(), QStringLiteral("idle"));
    const QJsonArray endedPixels = ended[QStringLiteral("pixels")].toArray();
    ASSERT_EQ(endedPixels.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject p = endedPixels[i].toObject();
        EXPECT_EQ(p[QStringLiteral("state")].toString(),
                  pixels[i] == 3 ? QStringLiteral("switched out") : QStringLiteral("ended"));
        EXPECT_EQ(p[QStringLiteral("lt")].toObject(), expected[pixels[i]]) << pixels[i];
    }

    const QJsonObject c = doc[QStringLiteral("characterisation")].toObject();
    EXPECT_EQ(c[QStringLiteral("state")].toString(), QStringLiteral("idle"));
    EXPECT_TRUE(c[QStringLiteral("pixel")].isNull());
    EXPECT_EQ(doc[QStringLiteral("software")][QStringLiteral("program")].toString(),
              QStringLiteral("quarvel"));
}

TEST(StatusFeedTest, ACharacterisationShowsItsStatePixelAndPointsAsTheyArrive) {
    StatusFeed feed(QStringLiteral("quarvel"), true, true);
    QSignalSpy published(&feed, &StatusFeed::snapshot_signal);
    const auto part = [&] { return feed.snapshot().toJson()[QStringLiteral("characterisation")].toObject(); };
    // 0 to 1 V by 0.1 V and back: 21 points per pixel.
    SettingsDict settings = SettingsDefaults::initialCharacterisation();
    settings.set("SYSTEM", "address", QStringLiteral("127.0.0.1"));
    settings.set("IVL", "start_v", 0.0);
    settings.set("IVL", "end_v", 1.0);
    settings.set("IVL", "inc_v", 0.1);
    settings.set("IVL", "hysteresis", 1);
    settings.set("DEVICE", "pixel_list", QList<int>{2, 5});
    settings.set("SAVE", "device", QStringLiteral("Sweep A"));
    feed.sweepStarted(settings);
    EXPECT_EQ(part(), (QJsonObject{{"state", "running"},
                                   {"device", "Sweep A"},
                                   {"pixel", QJsonValue::Null},
                                   {"point", QJsonValue::Null},
                                   {"points", 21}}));
    feed.sweepPixel(QStringLiteral("2"));
    EXPECT_EQ(part()[QStringLiteral("pixel")].toInt(), 2);
    EXPECT_EQ(part()[QStringLiteral("point")].toInt(), 0);
    PixelRecord record;
    record.insert(QStringLiteral("voltage"), {0.0, 0.1, 0.2});
    feed.sweepPoint(record);
    EXPECT_EQ(part()[QStringLiteral("point")].toInt(), 3);
    // The next pixel starts from no point.
    feed.sweepPixel(QStringLiteral("5"));
    EXPECT_EQ(part()[QStringLiteral("pixel")].toInt(), 5);
    EXPECT_EQ(part()[QStringLiteral("point")].toInt(), 0);
    feed.sweepEnding();
    EXPECT_EQ(part()[QStringLiteral("state")].toString(), QStringLiteral("ending"));
    feed.sweepEnded(RunNotice::Kind::Finished, {});
    EXPECT_EQ(part()[QStringLiteral("state")].toString(), QStringLiteral("idle"));
    // Every change was handed on; a late "ending" after the end changes nothing.
    EXPECT_EQ(published.size(), 6);
    feed.sweepEnding();
    EXPECT_EQ(part()[QStringLiteral("state")].toString(), QStringLiteral("idle"));

    // Settings the sweep refuses (no step) leave the count unknown.
    settings.set("IVL", "inc_v", 0.0);
    feed.sweepStarted(settings);
    EXPECT_TRUE(part()[QStringLiteral("points")].isNull());
    // A program without the tab has no such part.
    StatusFeed lifetimeOnly(QStringLiteral("quarvel-cli"), true, false);
    lifetimeOnly.sweepStarted(settings);
    EXPECT_FALSE(lifetimeOnly.snapshot().toJson().contains(QStringLiteral("characterisation")));
}

TEST(StatusFeedTest, KeepsTheLastFiftyMessagesAndOnlyTheTabsTheProgramHas) {
    StatusFeed feed(QStringLiteral("quarvel-cli"), false, true);
    for (int i = 0; i < 60; ++i)
        feed.message(StatusFeed::kCharacterisationTab, QStringLiteral("message %1").arg(i), i == 59);
    const QJsonObject doc = feed.snapshot().toJson();
    EXPECT_FALSE(doc.contains(QStringLiteral("lifetime")));
    const QJsonArray messages = doc[QStringLiteral("messages")].toArray();
    ASSERT_EQ(messages.size(), 50);
    EXPECT_EQ(messages[0][QStringLiteral("text")].toString(), QStringLiteral("message 10"));
    EXPECT_EQ(messages[49][QStringLiteral("text")].toString(), QStringLiteral("message 59"));
    EXPECT_TRUE(messages[49][QStringLiteral("error")].toBool());
    EXPECT_EQ(messages[49][QStringLiteral("tab")].toString(), QStringLiteral("characterisation"));
    EXPECT_TRUE(
        QDateTime::fromString(messages[0][QStringLiteral("time")].toString(), Qt::ISODateWithMs).isValid());
}

TEST(StatusFeedTest, AWebhookThatNeverAnswersHoldsUpNoCycle) {
    LoopbackHttpServer silent;
    ASSERT_TRUE(silent.listen());
    silent.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    WebhookNotifier webhook;
    webhook.setUrl(silent.url(QStringLiteral("/hook")));
    StatusServer server;
    server.start({});
    StatusFeed feed(QStringLiteral("quarvel-cli"), true, false);
    feed.setServer(&server);
    feed.setWebhookNotifier(&webhook);
    feed.lifetimeStarting(QStringLiteral("Dev"), {1, 2}, 1.0);
    feed.lifetimeCycle(cycleAt(0.0, {1, 2}));
    feed.pixelSwitchedOut(2, QStringLiteral("open"));
    ASSERT_TRUE(TestSupport::waitFor([&] { return silent.requests() == 1; }));
    // The post hangs; every further cycle is published at once, on this thread.
    for (int k = 1; k <= 5; ++k) {
        feed.lifetimeCycle(cycleAt(0.01 * k, {1, 2}));
        httplib::Client client("127.0.0.1", server.port());
        const httplib::Result r = client.Get("/api/status");
        ASSERT_TRUE(r);
        EXPECT_EQ(
            dig(QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object(), {"lifetime", "cycles"})
                .toInt(),
            k + 1);
    }
    EXPECT_EQ(webhook.pending(), 1);
}

} // namespace
