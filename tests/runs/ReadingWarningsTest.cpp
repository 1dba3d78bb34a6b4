// Readings that cannot be trusted, through the sessions the window and quarvel-cli share, against the
// simulated test system on a pseudo-terminal: a light sensor that clips at the chosen illuminance
// range and a dead pixel give one red line each, and the run's record lists them; a range that
// holds the light and a pixel that draws current give none.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "models/IVLMeasurement.h"
#include "models/LifeMeasurement.h"
#include "models/ReadingChecks.h"
#include "models/SettingsDefaults.h"
#include "runs/FileWriter.h"
#include "runs/LifetimeSession.h"
#include "runs/MessageSink.h"
#include "runs/RunRecord.h"
#include "runs/SweepSession.h"
#include "util/ThreadWorker.h"

namespace {

using namespace std::chrono_literals;

struct TextSink : MessageSink {
    void message(const QString& text) override { lines << text; }
    void failure(const QString& text) override { red << text; }
    QStringList lines;
    QStringList red;
};

QJsonObject readJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The record's entries of one list as pixel -> position ("voltage" or "time_s"; -1 for none).
std::map<int, double> entriesOf(const QJsonObject& record, const QString& list, const QString& position) {
    std::map<int, double> entries;
    for (const QJsonValue& value : record.value(list).toArray())
        entries[value.toObject().value("pixel").toInt()] = value.toObject().value(position).toDouble(-1);
    return entries;
}

class ReadingWarnings : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
        QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
        ASSERT_TRUE(sim_.start(SimulatorFixture::Options{
            SimulatorFixture::Mode::Serial, false, {"--dead", "2", "--spread", "0"}}))
            << sim_.lastError().toStdString();
    }

    void setCommon(SettingsDict& s, int luxRange, const char* device) const {
        s.set("SYSTEM", "address", sim_.address());
        s.set("SYSTEM", "lux_range", luxRange);
        s.set("SYSTEM", "osr", 0);
        s.set("DEVICE", "pixel_list", QList<int>{1, 2});
        s.set("SAVE", "auto_save", 1);
        s.set("SAVE", "directory", dir_.path());
        s.set("SAVE", "device", QString::fromLatin1(device));
    }

    QString settingsFolder() const { return dir_.filePath("Settings"); }

    SimulatorFixture sim_;
    QTemporaryDir dir_;
};

struct SweepCase {
    const char* name;
    int lux_range;
    bool clips; // pixel 1's light passes the top of the range within the sweep
};

class SweepReadings : public ReadingWarnings, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepReadings, TellTheClippedRangeFromItsFirstVoltageAndTheDeadPixelOnce) {
    const SweepCase& c = GetParam();
    TextSink sink;
    IVLMeasurement model;
    QThreadPool pool;
    FileWriter writer{sink};
    SettingsDict settings = SettingsDefaults::initialCharacterisation();
    setCommon(settings, c.lux_range, c.name);
    settings.set("IVL", "start_v", 4.8);
    settings.set("IVL", "end_v", 6.0);
    settings.set("IVL", "inc_v", 0.2);
    settings.set("IVL", "settle_time", 0.05);
    settings.set("IVL", "hysteresis", 1);
    std::optional<SweepSession::Ended> ended;
    SweepSession session(model, pool, writer, sink,
                         SweepSession::Hooks{{},
                                             [&settings](const SweepSession::Ended&) {
                                                 return std::optional<SettingsDict>(settings);
                                             },
                                             [&ended](const SweepSession::Ended& e) { ended = e; }});
    session.start(settings, RunRecord::begin(RunRecord::Kind::Ivl, "quarvel-test", settings));
    ASSERT_TRUE(TestSupport::waitFor([&] { return ended.has_value(); }, 180s))
        << sink.lines.join('\n').toStdString();
    pool.waitForDone();
    ASSERT_TRUE(ended->saved) << sink.red.join('\n').toStdString();

    // Pixel 1's first point pinned at the top of the range, from the data it measured.
    const QVector<double> volts = ended->results.at(1).at("voltage");
    const QVector<double> lux = ended->results.at(1).at("Illuminance");
    const double top = ReadingChecks::rangeTop(c.lux_range);
    std::optional<double> first;
    for (int i = 0; i < lux.size() && !first; ++i)
        if (lux[i] >= top * (1 - 1e-9))
            first = volts[i];
    EXPECT_EQ(first.has_value(), c.clips);

    QStringList expected;
    if (c.clips) {
        EXPECT_GT(*first, volts.front()); // below the top at first: 7549.632 lx, 65535 counts of 0.1152 lx
        expected << QStringLiteral(
                        "Pixel 1: light sensor saturated from %1 V; choose a larger illuminance range")
                        .arg(QString::number(*first, 'g', 4));
    }
    expected << "Pixel 2 draws no current: check its contact";
    EXPECT_EQ(sink.red, expected);

    const QJsonObject record =
        readJson(QDir(settingsFolder()).filePath(QStringLiteral("%1 IVL Run.json").arg(c.name)));
    const std::map<int, double> saturated = entriesOf(record, "saturated", "voltage");
    if (c.clips) {
        ASSERT_EQ(saturated.size(), 1u);
        EXPECT_DOUBLE_EQ(saturated.at(1), *first);
    } else {
        EXPECT_TRUE(saturated.empty());
    }
    EXPECT_EQ(entriesOf(record, "no_current", "voltage"), (std::map<int, double>{{2, -1}}));
}

INSTANTIATE_TEST_SUITE_P(Ranges, SweepReadings,
                         ::testing::Values(SweepCase{"Clipped", 1, true}, SweepCase{"Held", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One pixel at a time, so that automatic ranging follows a pixel without current down to the range
// that resolves its absence (several pixels are read on range 1, whose noise hides it).
struct LifeCase {
    const char* name;
    int pixel;
    const char* line;
    const char* list; // the record's list that names the pixel
};

class LifetimeReadings : public ReadingWarnings, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(LifetimeReadings, TellTheSaturatedSensorFromItsFirstCycleAndTheDeadPixelOnce) {
    const LifeCase& c = GetParam();
    TextSink sink;
    LifeMeasurement model;
    QThreadPool pool;
    FileWriter writer{sink};
    SettingsDict settings = SettingsDefaults::initialLifetime();
    setCommon(settings, 1, c.name);
    settings.set("DEVICE", "pixel_list", QList<int>{c.pixel});
    settings.set("LIFETIME", "hold_v", 6.0);
    settings.set("LIFETIME", "interval", 0.0);
    settings.set("LIFETIME", "duration", 0.002); // 7 s of cycles back to back
    QStringList files;
    std::optional<LifetimeSession::Ended> ended;
    LifetimeSession session(
        model, pool, writer, sink,
        LifetimeSession::Hooks{[&files](const QStringList& f, const QList<int>&) { files = f; },
                               {},
                               {},
                               [&ended](const LifetimeSession::Ended& e) { ended = e; },
                               {}});
    session.start(settings, RunRecord::begin(RunRecord::Kind::Lifetime, "quarvel-test", settings), true);
    ASSERT_TRUE(TestSupport::waitFor([&] { return ended.has_value(); }, 180s))
        << sink.lines.join('\n').toStdString();
    pool.waitForDone();
    ASSERT_EQ(ended->reason, RunRecord::Finished) << sink.red.join('\n').toStdString();
    ASSERT_GE(ended->cycles, ReadingChecks::kNoCurrentPoints);
    EXPECT_EQ(sink.red, QStringList{QString::fromLatin1(c.line)});

    // The first cycle's time, as the data file holds it; the file keeps its columns.
    ASSERT_EQ(files.size(), 1);
    const QList<QByteArray> rows = TestSupport::fileLines(files[0]);
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0],
              "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r");
    const double firstTime = rows[1].split(',').value(0).toDouble();

    const QStringList records =
        QDir(settingsFolder()).entryList({QStringLiteral("%1 Lifetime Run*.json").arg(c.name)});
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = readJson(QDir(settingsFolder()).filePath(records[0]));
    const bool saturated = QString::fromLatin1(c.list) == "saturated";
    using Entries = std::map<int, double>;
    const Entries bright = saturated ? Entries{{c.pixel, firstTime}} : Entries{};
    const Entries dead = saturated ? Entries{} : Entries{{c.pixel, -1}};
    EXPECT_EQ(entriesOf(record, "saturated", "time_s"), bright);
    EXPECT_EQ(entriesOf(record, "no_current", "time_s"), dead);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, LifetimeReadings,
    ::testing::Values(
        LifeCase{"Bright", 1, "Pixel 1: light sensor saturated from 0.0 h; choose a larger illuminance range",
                 "saturated"},
        LifeCase{"Dead", 2, "Pixel 2 draws no current: check its contact", "no_current"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
