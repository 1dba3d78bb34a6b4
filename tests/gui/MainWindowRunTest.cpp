// The real main window against the simulated test system: runs, aborts and saves from both tabs,
// the files they leave on disk, profiles, closing during a run and the search during a run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>

#include "TestSupport.h"
#include "WindowRunSupport.h"
#include "gui/InstrumentQueries.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"
#include "runs/RunRecord.h"
#include "util/FileFunctions.h"
#include "util/ZelvanWidgets.h"
#include "views/Controls.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"

using namespace std::chrono_literals;

namespace {

const QString IVL_HEADER =
    QStringLiteral("V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)");
const QString LIFE_HEADER = QStringLiteral(
    "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)");

#define REQUIRE_WINDOW(w) ASSERT_TRUE((w).ok()) << (w).error.toStdString()

QString path(const QString& dir, const QString& name) {
    return QDir(dir).filePath(name);
}

QStringList dataFiles(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

int countLines(const QList<LogLine>& lines, const QString& text, bool red) {
    int n = 0;
    for (const LogLine& line : lines)
        if (line.text == text && line.red == red)
            ++n;
    return n;
}

// ---- "Measure" with an empty device label, on both tabs ----

struct LabelCase {
    const char* name;
    bool lifetime;
};

class EmptyLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(EmptyLabel, RefusesTheStartAndOnlyTheLifetimeTabRewritesLastUsed) {
    const LabelCase c = GetParam();
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    const QString lastUsed = FileFunctions::profileFile(
        c.lifetime ? FileFunctions::lifetimeProfilePath() : FileFunctions::ivlProfilePath(), "Last Used");
    const QByteArray before = fileBytes(lastUsed);
    ASSERT_FALSE(before.isEmpty());

    QWidget* view;
    MessageText* log;
    QAbstractButton* start;
    if (c.lifetime) {
        w.setLife({1}, 0.0, 3.0, true, QString());
        view = &w.life();
        log = w.life().life_message;
        start = w.life().life_controls->start_btn;
    } else {
        w.setIvl({1}, 0.0, 1.0, 0.5, false, true, QString());
        view = &w.ivl();
        log = w.ivl().ivl_message;
        start = w.ivl().ivl_controls->start_btn;
    }
    const int mark = w.sim().mark();
    w.measure(*view);

    const QList<LogLine> lines = logLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().text, "No device label entered");
    EXPECT_TRUE(lines.last().red);
    EXPECT_EQ(lineIndex(lines, "Measurement started"), -1);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(w.ivl().ivl_system->isEnabled());
    EXPECT_TRUE(w.life().life_system->isEnabled());
    EXPECT_EQ(w.window().threadPool()->activeThreadCount(), 0);
    EXPECT_TRUE(dataFiles(w.dataDir()).isEmpty());
    EXPECT_FALSE(QDir(path(w.dataDir(), "Settings")).exists());
    EXPECT_TRUE(w.sim().commands(mark).isEmpty());

    const QByteArray after = fileBytes(lastUsed);
    if (c.lifetime) {
        EXPECT_TRUE(after.contains("device = \r\n")) << after.toStdString();
    } else {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(BothTabs, EmptyLabel,
                         ::testing::Values(LabelCase{"Characterisation", false}, LabelCase{"Lifetime", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Characterisation runs ----

TEST(IvlRun, WithoutAutomaticSavingMarksTheTabAndSaveDataWritesNumberedFiles) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    w.setIvl({1, 2}, 0.0, 1.0, 0.5, false, false, "Dev");
    w.measure(w.ivl());
    ASSERT_TRUE(w.waitIdle());

    MainView* tabs = w.window().mainView();
    EXPECT_EQ(tabs->getTabTitles().first, "&Characterisation*");
    QList<LogLine> lines = logLines(w.ivl().ivl_message);
    EXPECT_EQ(lines.last().text, "Measurement finished");
    EXPECT_LT(lineIndex(lines, "Measurement started"), lineIndex(lines, "Measurement finished"));
    EXPECT_TRUE(dataFiles(w.dataDir()).isEmpty());

    // Unsaved data: closing asks, and No keeps the window.
    EXPECT_FALSE(w.window().close());
    EXPECT_EQ(w.closeQuestions, QStringList{"Unsaved Data|There is unsaved data, close anyway?"});
    EXPECT_TRUE(w.window().isVisible());

    // The settings file describes the run, not what the panels show now.
    w.ivl().ivl_settings->start_v_box->setValue(0.3);
    w.saveIvlData();
    EXPECT_EQ(tabs->getTabTitles().first, "&Characterisation");
    lines = logLines(w.ivl().ivl_message);
    EXPECT_EQ(lines.last().text, "Data saved to " + w.dataDir());
    EXPECT_EQ(dataFiles(w.dataDir()), (QStringList{"Dev Pixel 1.csv", "Dev Pixel 2.csv"}));
    for (const char* name : {"Dev Pixel 1.csv", "Dev Pixel 2.csv"}) {
        const QList<QByteArray> rows = csvRows(path(w.dataDir(), name));
        ASSERT_EQ(rows.size(), 4) << name;
        EXPECT_EQ(rows[0], IVL_HEADER.toLatin1());
        // The measured voltage of the first and the last point.
        EXPECT_NEAR(rows[1].split(',')[0].toDouble(), 0.0, 1e-3) << rows[1].toStdString();
        EXPECT_NEAR(rows[3].split(',')[0].toDouble(), 1.0, 1e-3) << rows[3].toStdString();
    }
    const QString settingsDir = path(w.dataDir(), "Settings");
    EXPECT_EQ(fileBytes(path(settingsDir, "Dev IVL Settings.csv")).toStdString(),
              "Current Range,0\r\nLux Range,2\r\nSampling Rate,4096\r\nPixels to Measure,\"[1, 2]\"\r\n"
              "Pixel Area (cm^2),1.0\r\nInverted Device,False\r\nMeasure Light,True\r\n"
              "Start Voltage (V),0.0\r\nEnd Voltage (V),1.0\r\nVoltage Increment (V),0.5\r\n"
              "Settle Time (s),0.0\r\nHysteresis I-V,False\r\n");

    // Saving again numbers every file on its own.
    w.saveIvlData();
    EXPECT_EQ(dataFiles(w.dataDir()), (QStringList{"Dev Pixel 1 (2).csv", "Dev Pixel 1.csv",
                                                   "Dev Pixel 2 (2).csv", "Dev Pixel 2.csv"}));
    EXPECT_EQ(fileBytes(path(w.dataDir(), "Dev Pixel 1 (2).csv")),
              fileBytes(path(w.dataDir(), "Dev Pixel 1.csv")));
    EXPECT_EQ(QDir(settingsDir).entryList({"*.csv"}, QDir::Files, QDir::Name),
              (QStringList{"Dev IVL Settings (2).csv", "Dev IVL Settings.csv"}));
    // Each save leaves the run's record beside its settings file, numbered with it.
    EXPECT_EQ(QDir(settingsDir).entryList({"*.json"}, QDir::Files, QDir::Name),
              (QStringList{"Dev IVL Run (2).json", "Dev IVL Run.json"}));
    const RunRecord first = RunRecord::read(path(settingsDir, "Dev IVL Run.json"));
    const RunRecord second = RunRecord::read(path(settingsDir, "Dev IVL Run (2).json"));
    EXPECT_EQ(first.kind, RunRecord::Kind::Ivl);
    EXPECT_EQ(first.end_reason, RunRecord::Finished);
    EXPECT_EQ(first.program, "quarvel");
    EXPECT_EQ(first.address, w.sim().address());
    EXPECT_EQ(first.board_number, 1234);                   // as the search listed it
    EXPECT_EQ(first.riser_id, 70);                         // as the riser lookup found it
    EXPECT_EQ(first.settings.real("IVL", "start_v"), 0.0); // the run's, not the panel's 0.3
    EXPECT_EQ(first.data_files, (QStringList{"Dev Pixel 1.csv", "Dev Pixel 2.csv"}));
    EXPECT_EQ(second.data_files, (QStringList{"Dev Pixel 1 (2).csv", "Dev Pixel 2 (2).csv"}));
    EXPECT_EQ(second.started, first.started); // one run, saved twice

    // Saved: closing asks nothing.
    w.closeQuestions.clear();
    EXPECT_TRUE(w.window().close());
    EXPECT_TRUE(w.closeQuestions.isEmpty());
}

TEST(IvlRun, AbortWithAutomaticSavingMarksThePartialResultsForSaveData) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    w.setIvl({1, 2}, 0.0, 4.0, 0.05, false, true, "Part");
    const int mark = w.sim().mark();
    w.measure(w.ivl());
    EXPECT_FALSE(w.ivl().ivl_controls->start_btn->isEnabled());
    EXPECT_FALSE(w.life().life_controls->start_btn->isEnabled());
    EXPECT_TRUE(w.ivl().ivl_controls->stop_btn->isEnabled());
    EXPECT_TRUE(w.life().life_controls->stop_btn->isEnabled());
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return w.sim().commands(mark).filter("smu1 set voltage").size() >= 5; }, 60s));
    w.abort(w.ivl());
    ASSERT_TRUE(w.waitIdle());

    EXPECT_TRUE(dataFiles(w.dataDir()).isEmpty());
    // Not saved, so marked: closing asks, and No keeps the window.
    EXPECT_EQ(w.window().mainView()->getTabTitles().first, "&Characterisation*");
    const QList<LogLine> lines = logLines(w.ivl().ivl_message);
    EXPECT_EQ(lines.last().text, "Measurement finished");
    EXPECT_EQ(lineIndex(lines, "No data to save."), -1);
    EXPECT_FALSE(w.window().close());
    EXPECT_EQ(w.closeQuestions, QStringList{"Unsaved Data|There is unsaved data, close anyway?"});

    w.saveIvlData();
    EXPECT_EQ(logLines(w.ivl().ivl_message).last().text, "Data saved to " + w.dataDir());
    EXPECT_EQ(w.window().mainView()->getTabTitles().first, "&Characterisation");
    // Stopped before both sweeps of 81 points were done.
    const int rows = csvRows(path(w.dataDir(), "Part Pixel 1.csv")).size() +
                     csvRows(path(w.dataDir(), "Part Pixel 2.csv")).size();
    EXPECT_GE(rows, 2);
    EXPECT_LT(rows, 2 * 82);
    EXPECT_TRUE(QFileInfo::exists(path(w.dataDir(), "Settings/Part IVL Settings.csv")));
}

// A save folder that went away, or a label with a forbidden character that came in through a
// profile: the message says why, and the results stay marked as unsaved until "Save Data" works.
TEST(IvlRun, AnAutomaticSaveThatFailsKeepsTheResultsMarkedForSaveData) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    struct Case {
        const char* label;
        bool removeFolder;
        const char* message;
    };
    for (const Case& c : {Case{"Gone", true, "Save directory does not exist"},
                          Case{"a/b", false, "File name not valid, cannot contain \\ / : * ? \" < > |"}}) {
        const QString folder = path(w.dataDir(), c.label[0] == 'G' ? "vanishing" : "fine");
        QDir().mkpath(folder);
        w.setIvl({1}, 0.0, 0.5, 0.5, false, true, QString::fromLatin1(c.label));
        w.ivl().ivl_save->directory_box->setText(folder);
        w.measure(w.ivl());
        if (c.removeFolder) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        ASSERT_TRUE(w.waitIdle());
        const QList<LogLine> lines = logLines(w.ivl().ivl_message);
        EXPECT_EQ(countLines(lines, QString::fromLatin1(c.message), true), 1)
            << c.label << ": " << logTexts(w.ivl().ivl_message).join(" | ").toStdString();
        EXPECT_EQ(w.window().mainView()->getTabTitles().first, "&Characterisation*") << c.label;

        QDir().mkpath(folder);
        w.ivl().ivl_save->device_box->setText("Kept");
        w.saveIvlData();
        EXPECT_EQ(csvRows(path(folder, "Kept Pixel 1.csv")).size(), 3) << c.label;
        EXPECT_EQ(w.window().mainView()->getTabTitles().first, "&Characterisation") << c.label;
    }
}

TEST(IvlRun, SaveDataBeforeAnyRunHasNothingToSave) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    w.saveIvlData();
    const LogLine last = logLines(w.ivl().ivl_message).last();
    EXPECT_EQ(last.text, "No data to save.");
    EXPECT_TRUE(last.red);
}

// ---- Lifetime runs ----

TEST(LifeRun, CreatesNumberedFilesBeforeTheRunAndAbortLeavesEveryCompletedCycle) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    const QString data = w.dataDir();
    for (const char* old :
         {"Life Pixel 1 Lifetime.csv", "Life Pixel 1 Lifetime (2).csv", "Life Pixel 2 Lifetime.csv",
          "Life Pixel 3 Lifetime.csv", "Settings/Life Lifetime Settings.csv"}) {
        QDir().mkpath(QFileInfo(path(data, old)).path());
        QFile file(path(data, old));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
    }
    w.setLife({1, 2, 3}, 0.0, 3.0, true, "Life");
    w.measure(w.life());
    const QStringList created{"Life Pixel 1 Lifetime (3).csv", "Life Pixel 2 Lifetime (2).csv",
                              "Life Pixel 3 Lifetime (2).csv"};
    // Before the first cycle arrives: three new files holding their header alone.
    for (const QString& name : created)
        EXPECT_EQ(csvRows(path(data, name)), QList<QByteArray>{LIFE_HEADER.toLatin1()}) << name.toStdString();
    EXPECT_EQ(w.window().lifePresenter()->dataFiles().size(), 3);
    EXPECT_TRUE(QFileInfo::exists(path(data, "Settings/Life Lifetime Settings (2).csv")));
    EXPECT_EQ(fileBytes(path(data, "Settings/Life Lifetime Settings.csv")), QByteArray("old\r\n"));

    ASSERT_TRUE(TestSupport::waitFor([&] { return csvRows(path(data, created[2])).size() >= 3; }, 120s));
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    w.window().lifePresenter()->finishWriting();

    const int rows = csvRows(path(data, created[0])).size();
    EXPECT_GE(rows, 3);
    for (const QString& name : created) {
        const QList<QByteArray> r = csvRows(path(data, name));
        EXPECT_EQ(r.size(), rows) << name.toStdString();
        for (int i = 1; i < r.size(); ++i)
            EXPECT_EQ(r[i].split(',').size(), 8);
    }
    for (const char* old : {"Life Pixel 1 Lifetime.csv", "Life Pixel 2 Lifetime.csv"})
        EXPECT_EQ(fileBytes(path(data, old)), QByteArray("old\r\n"));
    EXPECT_EQ(lineIndex(logLines(w.life().life_message), "Measurement finished"), -1);

    // The record beside the numbered settings file says the test was stopped, and how far it got.
    const RunRecord record = RunRecord::read(path(data, "Settings/Life Lifetime Run (2).json"));
    EXPECT_EQ(record.end_reason, RunRecord::Stopped);
    EXPECT_TRUE(record.ended.has_value());
    EXPECT_EQ(record.data_files, created);
    EXPECT_EQ(record.cycles, (QList<int>{rows - 1, rows - 1, rows - 1}));
    EXPECT_TRUE(record.time_origin.has_value());
}

// The save folder drops out for a few cycles, as a network folder does (and a folder that is gone
// refuses every write, root's included, on every system): the rows are kept, the outage is told
// once per file, and when the folder is back every row is in its file, in cycle order.
TEST(LifeRun, RowsRefusedWhileTheSaveFolderIsGoneAreWrittenLateAndInOrder) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    const QString folder = path(w.dataDir(), "share");
    const QString away = path(w.dataDir(), "share-away");
    QDir().mkpath(folder);
    w.setLife({1, 2}, 0.0, 3.0, true, "Blink");
    w.life().life_save->directory_box->setText(folder);
    LifePresenter* presenter = w.window().lifePresenter();
    int cycles = 0;
    QObject::connect(presenter, &MeasurementPresenter::run_data_signal, [&cycles] { ++cycles; });
    w.measure(w.life());
    const QString one = path(folder, "Blink Pixel 1 Lifetime.csv");
    const QString two = path(folder, "Blink Pixel 2 Lifetime.csv");
    ASSERT_TRUE(TestSupport::waitFor([&] { return csvRows(two).size() >= 2; }, 120s));

    auto count = [&](const QString& text, bool red) {
        return countLines(logLines(w.life().life_message), text, red);
    };
    ASSERT_TRUE(QDir().rename(folder, away));
    const int gone = cycles;
    ASSERT_TRUE(TestSupport::waitFor([&] { return cycles >= gone + 4 && presenter->heldRows() >= 6; }, 120s))
        << logTexts(w.life().life_message).join(" | ").toStdString();
    EXPECT_EQ(count("Error saving data.", true), 2);
    ASSERT_TRUE(QDir().rename(away, folder));
    auto lateLines = [&] {
        QStringList late;
        for (const LogLine& line : logLines(w.life().life_message))
            if (line.text.contains(" late row(s) written to "))
                late << line.text;
        return late;
    };
    ASSERT_TRUE(TestSupport::waitFor([&] { return lateLines().size() == 2; }, 120s))
        << logTexts(w.life().life_message).join(" | ").toStdString();
    const int back = cycles;
    ASSERT_TRUE(TestSupport::waitFor([&] { return cycles >= back + 2; }, 120s));
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    presenter->finishWriting();

    // Every cycle in both files, in order, once.
    for (const QString& file : {one, two}) {
        const QList<QByteArray> rows = csvRows(file);
        ASSERT_EQ(rows.size(), cycles + 1) << file.toStdString();
        EXPECT_EQ(rows[0], LIFE_HEADER.toLatin1());
        for (int i = 2; i < rows.size(); ++i)
            EXPECT_GT(rows[i].split(',')[0].toDouble(), rows[i - 1].split(',')[0].toDouble()) << i;
    }
    EXPECT_EQ(csvRows(one).mid(1).size(), csvRows(two).mid(1).size());
    for (int i = 1; i < csvRows(one).size(); ++i)
        EXPECT_EQ(csvRows(one)[i].split(',')[0], csvRows(two)[i].split(',')[0]);
    // The outage told once per file as it began, the late rows on lines of their own after it.
    const QList<LogLine> lines = logLines(w.life().life_message);
    EXPECT_EQ(count("Error saving data.", true), 2);
    const QStringList late = lateLines();
    ASSERT_EQ(late.size(), 2);
    for (const QString& file : {one, two})
        EXPECT_EQ(late.filter(QDir::toNativeSeparators(file)).size(), 1) << late.join(" | ").toStdString();
    int lastError = -1;
    int firstLate = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].text == "Error saving data.")
            lastError = i;
        if (lines[i].text.contains(" late row(s) written to "))
            firstLate = std::min(firstLate, i);
    }
    EXPECT_LT(lastError, firstLate);
    EXPECT_EQ(presenter->heldRows(), 0);
}

// ---- Closing ----

TEST(Closing, DuringARunNoKeepsItAndYesClosesOnceItHasStoppedWithTheFilesComplete) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    w.setLife({1, 2}, 0.0, 3.0, true, "Close");
    w.measure(w.life());
    const QString one = path(w.dataDir(), "Close Pixel 1 Lifetime.csv");
    const QString two = path(w.dataDir(), "Close Pixel 2 Lifetime.csv");
    ASSERT_TRUE(TestSupport::waitFor([&] { return csvRows(two).size() >= 2; }, 120s));

    w.closeAnswer = QMessageBox::No;
    EXPECT_FALSE(w.window().close());
    EXPECT_TRUE(w.window().isVisible());
    EXPECT_TRUE(w.window().lifePresenter()->running());
    const int rows = csvRows(two).size();
    ASSERT_TRUE(TestSupport::waitFor([&] { return csvRows(two).size() > rows; }, 120s));

    const int mark = w.sim().mark();
    w.closeAnswer = QMessageBox::Yes;
    EXPECT_TRUE(w.window().close());
    EXPECT_EQ(w.closeQuestions, (QStringList{"Close?|Measurement is still running, close anyway?",
                                             "Close?|Measurement is still running, close anyway?"}));
    EXPECT_EQ(w.window().threadPool()->activeThreadCount(), 0);
    const QStringList commands = w.sim().commands(mark);
    EXPECT_TRUE(commands.contains("smu1 set enabled False")) << commands.join(" | ").toStdString();
    // Every cycle the run sent is in both files once the window is gone, and the record says so.
    w.destroyWindow();
    EXPECT_EQ(csvRows(one).size(), csvRows(two).size());
    EXPECT_GT(csvRows(two).size(), rows);
    const RunRecord record = RunRecord::read(path(w.dataDir(), "Settings/Close Lifetime Run.json"));
    EXPECT_EQ(record.end_reason, RunRecord::Stopped);
    EXPECT_EQ(record.cycles, (QList<int>{int(csvRows(one).size()) - 1, int(csvRows(two).size()) - 1}));
}

// ---- A search and a riser lookup during a run ----

struct BusyCase {
    const char* name;
    SimulatorFixture::Mode mode;
    WindowOnSimulator::SerialListing listing;
};

class BusySystem : public ::testing::TestWithParam<BusyCase> {};

// Whatever the window asks while a run holds the instrument (a search from the menu, the riser
// lookup that follows the refilled list, a lookup of its own), nothing reaches the instrument: not
// over TCP, not on a serial port found by its USB ids, not on an unknown port the search would
// probe. The system keeps its place and its riser; every other system is still searched for.
TEST_P(BusySystem, NoSearchOrRiserLookupReachesTheInstrumentARunHolds) {
    const BusyCase& c = GetParam();
    SimulatorFixture::Options options;
    options.mode = c.mode;
    options.discovery = c.mode == SimulatorFixture::Mode::Tcp;
    WindowOnSimulator w(options, c.listing);
    REQUIRE_WINDOW(w);
    QComboBox* ivlBox = w.ivl().ivl_system->address_box;
    QComboBox* lifeBox = w.life().life_system->address_box;
    const QString address = w.sim().address();
    InstrumentQueries* queries = w.window().instrumentQueries();
    // Offered by the riser, whether or not a run holds the panel disabled.
    auto pixelTwelve = [&] { return w.ivl().ivl_device->pixel_boxes[11]->isEnabledTo(w.ivl().ivl_device); };

    // Found while idle, with its twelve-pixel riser.
    w.window().getDeviceAddresses();
    ASSERT_TRUE(TestSupport::waitFor([&] { return queries->pending() == 0 && ivlBox->count() > 0; }, 60s));
    ASSERT_EQ(ivlBox->itemText(0), address);
    ASSERT_TRUE(TestSupport::waitFor(pixelTwelve, 60s));

    w.setLife({1}, 0.0, 3.0, false, "Busy");
    w.measure(w.life());
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return w.sim().commands().filter("smu1 oneshot").size() >= 2; }, 60s))
        << logTexts(w.life().life_message).join(" | ").toStdString();
    // Another riser on the tabs, so that the known one is seen to come back.
    w.window().ivlPresenter()->setRiserID(9);
    ASSERT_FALSE(pixelTwelve());
    const int mark = w.sim().mark();
    w.window().getDeviceAddresses();
    w.window().getRiserID(address);
    ASSERT_TRUE(TestSupport::waitFor([&] { return queries->pending() == 0; }, 60s));
    EXPECT_EQ(ivlBox->findText(address), 0);
    EXPECT_EQ(lifeBox->findText(address), 0);
    EXPECT_TRUE(pixelTwelve());
    EXPECT_TRUE(w.window().lifePresenter()->running());
    // The refilled address lists do not offer a second start while the run holds the controls.
    EXPECT_FALSE(w.ivl().ivl_controls->start_btn->isEnabled());
    EXPECT_FALSE(w.life().life_controls->start_btn->isEnabled());
    const int oneshots = w.sim().commands(mark).filter("smu1 oneshot").size();
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return w.sim().commands(mark).filter("smu1 oneshot").size() > oneshots; }, 60s));

    // Nor once the run has ended: nothing was left to catch up on.
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    ASSERT_TRUE(TestSupport::waitFor([&] { return queries->pending() == 0; }, 60s));
    for (const SimLogEntry& entry : w.sim().log().mid(mark)) {
        for (const char* asked : {"serial", "product", "rbid"})
            EXPECT_FALSE(entry.text.contains(asked))
                << entry.kind.toStdString() << " " << entry.text.toStdString();
    }
    EXPECT_EQ(w.sim().commands(mark).filter("smu1 set enabled False").size(), 1);

    // Free again, it is searched as any other.
    const int after = w.sim().mark();
    w.window().getDeviceAddresses();
    ASSERT_TRUE(TestSupport::waitFor([&] { return queries->pending() == 0; }, 60s));
    EXPECT_TRUE(w.sim().commands(after).contains("serial"));
    EXPECT_EQ(ivlBox->findText(address), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryLink, BusySystem,
                         ::testing::Values(BusyCase{"Tcp", SimulatorFixture::Mode::Tcp,
                                                    WindowOnSimulator::SerialListing::MakerIds},
                                           BusyCase{"SerialByUsbIds", SimulatorFixture::Mode::Serial,
                                                    WindowOnSimulator::SerialListing::MakerIds},
                                           BusyCase{"SerialByProbe", SimulatorFixture::Mode::Serial,
                                                    WindowOnSimulator::SerialListing::Unknown}),
                         [](const ::testing::TestParamInfo<BusyCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- The window and quarvel-cli write the same files ----

TEST(SameFiles, TheWindowAndQuarvelCliWriteIdenticalFilesForTheSameProfile) {
    SimulatorFixture::Options quiet;
    // No noise, and ageing slowed so far that the two runs' different timing cannot show.
    quiet.args = QStringList{"--noise", "0", "--time-scale", "1e-6"};
    WindowOnSimulator w(quiet);
    REQUIRE_WINDOW(w);
    const QString cli = TestSupport::binaryPath("cli/quarvel-cli");
    ASSERT_TRUE(QFileInfo::exists(cli));
    w.setIvl({1, 3}, 0.0, 3.0, 0.5, true, true, "Same");
    w.measure(w.ivl());
    ASSERT_TRUE(w.waitIdle());
    w.setLife({2}, 0.0, 3.0, true, "Same");
    w.measure(w.life());
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return csvRows(path(w.dataDir(), "Same Pixel 2 Lifetime.csv")).size() >= 2; }, 60s));
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());

    // A fresh simulator of the same kind answers the runner as the first answered the window.
    w.sim().stop();
    ASSERT_TRUE(w.sim().start(quiet)) << w.sim().lastError().toStdString();
    const QString theirs = path(w.dataDir(), "cli");
    QDir().mkpath(theirs);
    for (const auto& [command, tab] : {std::pair{"ivl", FileFunctions::ivlProfilePath()},
                                       std::pair{"lifetime", FileFunctions::lifetimeProfilePath()}}) {
        QProcess process;
        QStringList args{command,     "--profile",       FileFunctions::profileFile(tab, "Last Used"),
                         "--address", w.sim().address(), "--directory",
                         theirs};
        if (QString(command) == "lifetime")
            args.prepend(QString());
        args.removeAll(QString());
        process.start(cli, args);
        if (QString(command) == "lifetime") {
            ASSERT_TRUE(TestSupport::waitFor(
                [&] { return csvRows(path(theirs, "Same Pixel 2 Lifetime.csv")).size() >= 2; }, 60s));
            process.terminate();
        }
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_TRUE(process.exitCode() == 0 || process.exitCode() == 143)
            << process.readAllStandardError().toStdString();
    }
    for (const char* name : {"Same Pixel 1.csv", "Same Pixel 3.csv", "Settings/Same IVL Settings.csv",
                             "Settings/Same Lifetime Settings.csv"}) {
        const QByteArray mine = fileBytes(path(w.dataDir(), name));
        EXPECT_FALSE(mine.isEmpty()) << name;
        EXPECT_EQ(mine.toStdString(), fileBytes(path(theirs, name)).toStdString()) << name;
    }
    // Lifetime rows carry the time of their cycle; the header and the layout are the same.
    const QList<QByteArray> mine = csvRows(path(w.dataDir(), "Same Pixel 2 Lifetime.csv"));
    const QList<QByteArray> theirRows = csvRows(path(theirs, "Same Pixel 2 Lifetime.csv"));
    EXPECT_EQ(mine.first(), theirRows.first());
    EXPECT_EQ(mine[1].split(',').size(), theirRows[1].split(',').size());
}

} // namespace

// ---- Settings profiles ----

namespace {

QString ivlProfile(const QString& name) {
    return FileFunctions::profileFile(FileFunctions::ivlProfilePath(), name);
}

QStringList boxEntries(QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

} // namespace

TEST(Profiles, SaveOverwriteLoadAndDeleteUpToTheOnlyProfile) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    IVLView& v = w.ivl();
    QComboBox* box = v.ivl_controls->settings_box;
    EXPECT_EQ(boxEntries(box), QStringList{"Last Used"});

    // Names the dialog refuses, in the normal colour; nothing written.
    struct Refused {
        const char* typed;
        const char* message;
    };
    for (const Refused& r : {Refused{"", "No profile name given."},
                             Refused{"a<b", "File name not valid, cannot contain \\ / : * ? \" < > |"}}) {
        answerNextDialog([&](QWidget* d) { typeAndAccept(d, r.typed); });
        v.ivl_controls->save_set_btn->click();
        const LogLine last = logLines(v.ivl_message).last();
        EXPECT_EQ(last.text, r.message);
        EXPECT_FALSE(last.red);
    }
    EXPECT_EQ(boxEntries(box), QStringList{"Last Used"});

    // A new profile, selected in the box.
    v.ivl_settings->end_v_box->setValue(2.5);
    answerNextDialog([](QWidget* d) { typeAndAccept(d, "Bench %A"); });
    v.ivl_controls->save_set_btn->click();
    EXPECT_EQ(boxEntries(box), (QStringList{"Last Used", "Bench %A"}));
    EXPECT_EQ(box->currentText(), "Bench %A");
    EXPECT_TRUE(fileBytes(ivlProfile("Bench %A")).contains("end_v = 2.5\r\n"));

    // The same name again: No keeps the file, Yes overwrites it.
    v.ivl_settings->end_v_box->setValue(3.5);
    for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        answerNextDialog([answer](QWidget* d) {
            typeAndAccept(d, "Bench %A");
            answerNextDialog([answer](QWidget* q) {
                EXPECT_EQ(q->windowTitle(), "Overwrite Profile?");
                clickButton(q, answer);
            });
        });
        v.ivl_settings->end_v_box->setValue(3.5);
        v.ivl_controls->save_set_btn->click();
        EXPECT_EQ(fileBytes(ivlProfile("Bench %A")).contains("end_v = 3.5\r\n"), answer == QMessageBox::Yes);
    }

    // Loading restores the panels (but not the address).
    v.ivl_settings->end_v_box->setValue(1.0);
    emit v.profile_signal("Bench %A");
    EXPECT_DOUBLE_EQ(v.ivl_settings->end_v_box->value(), 3.5);
    EXPECT_EQ(v.ivl_system->address_box->currentText(), w.sim().address());

    // Delete: No keeps it, Yes removes it; the box is refilled with "Last Used" selected.
    for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        answerNextDialog([answer](QWidget* q) {
            EXPECT_EQ(q->windowTitle(), "Delete Profile?");
            clickButton(q, answer);
        });
        emit v.delete_signal("Bench %A");
        EXPECT_EQ(QFileInfo::exists(ivlProfile("Bench %A")), answer == QMessageBox::No);
        EXPECT_EQ(box->currentText(), "Last Used");
    }
    EXPECT_EQ(boxEntries(box), QStringList{"Last Used"});

    // Deleting the only profile writes a new "Last Used" from the panels at once.
    answerNextDialog([](QWidget* q) { clickButton(q, QMessageBox::Yes); });
    emit v.delete_signal("Last Used");
    EXPECT_TRUE(fileBytes(ivlProfile("Last Used")).contains("end_v = 3.5\r\n"));
    EXPECT_EQ(boxEntries(box), QStringList{"Last Used"});

    // A profile deleted behind the window's back.
    answerNextDialog([](QWidget* q) { clickButton(q, QMessageBox::Yes); });
    emit v.delete_signal("Nowhere");
    const LogLine last = logLines(v.ivl_message).last();
    EXPECT_EQ(last.text, "Settings profile not found.");
    EXPECT_TRUE(last.red);
}

// Profiles the window did not write: each gives its message, changes nothing, and the instrument
// search still runs.
TEST(Profiles, BadProfilesSayWhatIsWrongAndKeepWhatWasApplied) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    IVLView& v = w.ivl();
    struct Case {
        const char* name;
        QByteArray text; // empty: no file
        const char* red;
        int rangeAfter; // -1: unchanged
    };
    const QString applied = v.ivl_controls->settings_box->currentText();
    const QByteArray system = "[SYSTEM]\r\naddress = \r\nled_i_range = 3\r\nlux_range = 0\r\nosr = 2\r\n\r\n";
    const QByteArray ivl = "[IVL]\r\nmeas_light = 1\r\nstart_v = 0.0\r\nend_v = 2.0\r\ninc_v = 0.1\r\n"
                           "settle_time = 0.0\r\nhysteresis = 0\r\n\r\n";
    for (const Case& c :
         {Case{"Missing", QByteArray(), "Settings profile not found.", -1},
          Case{"NotIni", QByteArray("just some words\r\nno sections = here\r\n"), "Error loading settings.",
               -1},
          // Its ranges are readable, and yet stay unapplied with the profile.
          Case{"NoDevice", system + ivl + "[SAVE]\r\nauto_save = 1\r\ndirectory = x\r\ndevice = y\r\n",
               "Error loading settings.", -1},
          Case{"BadNumber", QByteArray("[SYSTEM]\r\nled_i_range = two\r\n"), "Error loading settings.",
               -1}}) {
        v.ivl_system->led_range_box->setCurrentIndex(0);
        if (!c.text.isEmpty()) {
            QFile file(ivlProfile(c.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        emit v.profile_signal(c.name);
        const QList<LogLine> lines = logLines(v.ivl_message);
        EXPECT_EQ(countLines(lines, c.red, true), 1) << c.name;
        EXPECT_EQ(v.ivl_system->led_range_box->currentIndex(), c.rangeAfter < 0 ? 0 : c.rangeAfter) << c.name;
        EXPECT_EQ(v.ivl_controls->settings_box->currentText(), applied) << c.name;
        // A search follows; this test's system does not answer searches, so the list it had goes.
        ASSERT_TRUE(
            TestSupport::waitFor([&] { return w.window().instrumentQueries()->pending() == 0; }, 60s));
        EXPECT_EQ(v.ivl_system->address_box->findText(w.sim().address()), -1) << c.name;
        w.useOwnSystem();
        QFile::remove(ivlProfile(c.name));
        v.ivl_message->clear();
    }
}

// A lifetime profile picked in the profile box: a good one applies whole; one with several faults
// applies nothing, lists every fault at once in red with its line, and the box goes back to the
// profile whose settings the panels hold.
TEST(Profiles, ACorruptProfileChangesNothingAndListsEveryProblemAtOnce) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    LifetimeView& v = w.life();
    QComboBox* box = v.life_controls->settings_box;
    const QString folder = FileFunctions::lifetimeProfilePath();
    const auto pick = [&](const QString& name) {
        const int index = box->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index); // as a click on the entry
        ASSERT_TRUE(
            TestSupport::waitFor([&] { return w.window().instrumentQueries()->pending() == 0; }, 60s));
        w.useOwnSystem();
    };

    SettingsDict good = v.getSettings();
    good.set("LIFETIME", "duration", 48.0);
    good.set("LIFETIME", "interval", 5.0);
    good.set("LIFETIME", "hold_v", 4.2);
    good.set("DEVICE", "pixel_list", QList<int>{1, 2});
    good.set("RULES", "stop_at", 80);
    ASSERT_TRUE(FileFunctions::writeConfigFile(folder, "Good", good));
    const QByteArray corrupt = "[SYSTEM]\r\n"
                               "led_i_range = 2\r\n"
                               "lux_range = 7\r\n" // 3: outside the box
                               "[LIFETIME]\r\n"
                               "duration = 12\r\n"   // readable, and still not applied
                               "interval = soon\r\n" // 6: not a number
                               "hold_v 3.0\r\n"      // 7: no "="
                               "[DEVICE]\r\n"
                               "pixel_list = [1, 13]\r\n" // 9: no pixel 13
                               "[SAVE]\r\n"
                               "auto_save = 0\r\n"
                               "[RULES\r\n"        // 12: unreadable section line
                               "stop_at = 42\r\n"; // 13: so in no section
    {
        QFile file(FileFunctions::profileFile(folder, "Corrupt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
    }
    w.window().lifePresenter()->findSettingsProfiles("Last Used");

    pick("Good");
    EXPECT_DOUBLE_EQ(v.life_settings->duration_box->value(), 48.0);
    EXPECT_DOUBLE_EQ(v.life_settings->interval_box->value(), 5.0);
    EXPECT_DOUBLE_EQ(v.life_settings->hold_v_box->value(), 4.2);
    EXPECT_EQ(v.life_device->getPixelSelection(), (QList<int>{1, 2}));
    EXPECT_EQ(v.life_settings->stop_at_box->currentText(), "LT80");
    EXPECT_EQ(box->currentText(), "Good");
    const SettingsDict applied = v.getSettings();
    v.life_message->clear();

    pick("Corrupt");
    EXPECT_EQ(v.getSettings(), applied);
    EXPECT_EQ(box->currentText(), "Good");
    const QList<LogLine> lines = logLines(v.life_message);
    const QStringList expected{
        "Error loading settings.",
        QStringLiteral("Settings profile \"Corrupt\" was not applied; nothing was changed. Correct these 6 "
                       "problems in %1:")
            .arg(QDir::toNativeSeparators(FileFunctions::profileFile(folder, "Corrupt"))),
        "Line 7 \"hold_v 3.0\": not a \"key = value\" line.",
        "Line 12 \"[RULES\": a section line needs its closing \"]\".",
        "Line 13 \"stop_at = 42\": below an unreadable section line, in no section.",
        "[SYSTEM] lux_range = 7 (line 3): outside 0 to 2.",
        "[LIFETIME] interval = soon (line 6): not a number.",
    };
    ASSERT_GE(lines.size(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i]);
        EXPECT_TRUE(lines[i].red) << i;
    }
    EXPECT_TRUE(lines[expected.size()].text.startsWith("[DEVICE] pixel_list = [1, 13] (line 9): "))
        << lines[expected.size()].text.toStdString();
    EXPECT_TRUE(lines[expected.size()].red);
    EXPECT_EQ(lines.size(), expected.size() + 1); // one line per problem, no more

    // The good one still applies whole afterwards, and a fresh pick of the corrupt one again
    // changes nothing.
    v.life_settings->duration_box->setValue(1.0);
    pick("Good");
    EXPECT_DOUBLE_EQ(v.life_settings->duration_box->value(), 48.0);
    pick("Corrupt");
    EXPECT_EQ(v.getSettings(), applied);
    EXPECT_EQ(box->currentText(), "Good");
}
