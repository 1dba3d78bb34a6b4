// A lifetime test with "Save During Measurement" off, through the real window against quarvel-sim:
// the start asks first, the rows it only showed are marked and asked about at closing, and "Save
// Data" writes the files a saving test writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "TestSupport.h"
#include "WindowRunSupport.h"
#include "analysis/DataFileReader.h"
#include "presenters/LifePresenter.h"
#include "runs/RunRecord.h"
#include "util/FileFunctions.h"
#include "util/ZelvanWidgets.h"
#include "views/Controls.h"
#include "views/LifetimeSettings.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"

using namespace std::chrono_literals;

namespace {

#define REQUIRE_WINDOW(w) ASSERT_TRUE((w).ok()) << (w).error.toStdString()

const QString SAVING_OFF_QUESTION =
    QStringLiteral("Saving Off|Save During Measurement is off: the rows will only be shown. Start anyway?");
const QString UNSAVED_START_QUESTION =
    QStringLiteral("Unsaved Data|There is unsaved data, start a new measurement anyway?");
const QString CLOSE_QUESTION = QStringLiteral("Unsaved Data|There is unsaved data, close anyway?");
const QString UNSAVED_ROWS = QStringLiteral("The rows of this test are not saved; \"Save Data\" saves them.");
const QString MARKED = QStringLiteral("&Lifetime*");
const QString UNMARKED = QStringLiteral("&Lifetime");
const QByteArray LIFE_HEADER =
    "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)";

QString path(const QString& dir, const QString& name) {
    return QDir(dir).filePath(name);
}

QStringList dataFiles(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

QString lifeTitle(WindowOnSimulator& w) {
    return w.window().mainView()->getTabTitles().second;
}

QString log(WindowOnSimulator& w) {
    return logTexts(w.life().life_message).join(" | ");
}

// The cycles the tab was shown, as they arrived.
struct Shown {
    explicit Shown(WindowOnSimulator& w) {
        QObject::connect(w.window().lifePresenter(), &MeasurementPresenter::run_data_signal,
                         [this](const QVariant& data) {
                             if (data.userType() == qMetaTypeId<CycleRecord>())
                                 cycles << data.value<CycleRecord>();
                         });
    }
    QList<CycleRecord> cycles;
};

// The file holds the shown rows of the pixel, in order, read as the analysis reads the program's
// lifetime files.
void expectShownRows(const QString& file, int pixel, const QList<CycleRecord>& cycles) {
    ASSERT_FALSE(csvRows(file).isEmpty()) << file.toStdString();
    EXPECT_EQ(csvRows(file).first(), LIFE_HEADER);
    const DataFile read = DataFileReader::read(file);
    EXPECT_EQ(read.kind, DataKind::Lifetime);
    EXPECT_TRUE(read.notes.isEmpty());
    ASSERT_EQ(read.rows(), cycles.size()) << file.toStdString();
    for (int i = 0; i < cycles.size(); ++i)
        for (const QString& key :
             {QStringLiteral("time"), QStringLiteral("voltage"), QStringLiteral("Current"),
              QStringLiteral("Luminance"), QStringLiteral("Power Efficiency")})
            EXPECT_EQ(read.column(key)[i], cycles[i].at(pixel).at(key)) << key.toStdString() << " row " << i;
}

TEST(LifetimeSavingOff, TheStartAsksWithNoAsItsDefaultAndNoStartsNothing) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    w.setLife({1}, 0.0, 3.0, false, "Off");
    const QString lastUsed = FileFunctions::profileFile(FileFunctions::lifetimeProfilePath(), "Last Used");
    const QByteArray profile = fileBytes(lastUsed);
    const QStringList before = logTexts(w.life().life_message);
    const int mark = w.sim().mark();

    w.startAnswer = QMessageBox::No;
    w.measure(w.life());
    EXPECT_EQ(w.startQuestions, QStringList{SAVING_OFF_QUESTION});
    EXPECT_EQ(logTexts(w.life().life_message), before);
    EXPECT_FALSE(w.window().lifePresenter()->running());
    EXPECT_TRUE(w.life().life_controls->start_btn->isEnabled());
    EXPECT_TRUE(w.life().life_settings->isEnabled());
    EXPECT_EQ(fileBytes(lastUsed), profile);
    EXPECT_TRUE(w.sim().commands(mark).isEmpty());
    EXPECT_TRUE(QDir(w.dataDir()).isEmpty());

    // With saving on nothing is asked (here the missing label refuses the start).
    w.life().life_save->auto_save_on->setChecked(true);
    w.life().life_save->device_box->setText(QString());
    w.measure(w.life());
    EXPECT_EQ(w.startQuestions, QStringList{SAVING_OFF_QUESTION});
    EXPECT_EQ(logLines(w.life().life_message).last().text, "No device label entered");
}

TEST(LifetimeSavingOff, RowsShownUntilAbortAreAskedAboutUntilSaveDataWritesThem) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    LifePresenter* presenter = w.window().lifePresenter();
    Shown shown(w);
    w.setLife({1, 2}, 0.0, 3.0, false, "Shown");
    w.measure(w.life());
    EXPECT_EQ(w.startQuestions, QStringList{SAVING_OFF_QUESTION});
    ASSERT_TRUE(TestSupport::waitFor([&] { return shown.cycles.size() >= 3; }, 120s)) << log(w).toStdString();
    // Shown, not saved: no file appears meanwhile.
    EXPECT_TRUE(QDir(w.dataDir()).isEmpty());
    EXPECT_EQ(lifeTitle(w), UNMARKED);
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    ASSERT_EQ(presenter->shownCycles(), shown.cycles.size());
    EXPECT_EQ(lifeTitle(w), MARKED);
    EXPECT_TRUE(presenter->unsaved());
    EXPECT_TRUE(QDir(w.dataDir()).isEmpty());
    EXPECT_GE(lineIndex(logLines(w.life().life_message), UNSAVED_ROWS), 0) << log(w).toStdString();

    // Closing asks, and No keeps the window and the rows; File > Exit (Ctrl+Q) asks alike.
    EXPECT_FALSE(w.window().close());
    EXPECT_EQ(w.closeQuestions, QStringList{CLOSE_QUESTION});
    w.window().menuBarView()->exit_action->trigger();
    EXPECT_EQ(w.closeQuestions, (QStringList{CLOSE_QUESTION, CLOSE_QUESTION}));
    EXPECT_TRUE(w.window().isVisible());
    // "Measure" asks before it gives them up; No leaves them.
    const int mark = w.sim().mark();
    w.startAnswer = QMessageBox::No;
    w.measure(w.life());
    EXPECT_EQ(w.startQuestions, (QStringList{SAVING_OFF_QUESTION, UNSAVED_START_QUESTION}));
    EXPECT_TRUE(w.sim().commands(mark).isEmpty());
    EXPECT_EQ(presenter->shownCycles(), shown.cycles.size());
    EXPECT_EQ(lifeTitle(w), MARKED);

    // A label typed after the run names the files; the settings file describes the run.
    w.life().life_save->device_box->setText("Kept");
    w.life().life_settings->hold_v_box->setValue(4.0);
    w.saveLifeData();
    EXPECT_EQ(logLines(w.life().life_message).last().text, "Data saved to " + w.dataDir());
    EXPECT_EQ(lifeTitle(w), UNMARKED);
    EXPECT_FALSE(presenter->unsaved());
    EXPECT_EQ(dataFiles(w.dataDir()),
              (QStringList{"Kept Pixel 1 Lifetime.csv", "Kept Pixel 2 Lifetime.csv"}));
    expectShownRows(path(w.dataDir(), "Kept Pixel 1 Lifetime.csv"), 1, shown.cycles);
    expectShownRows(path(w.dataDir(), "Kept Pixel 2 Lifetime.csv"), 2, shown.cycles);
    const QByteArray settings = fileBytes(path(w.dataDir(), "Settings/Kept Lifetime Settings.csv"));
    EXPECT_TRUE(settings.contains("Pixels to Measure,\"[1, 2]\"\r\n")) << settings.toStdString();
    EXPECT_TRUE(settings.endsWith("Hold Voltage (V),3.0\r\n")) << settings.toStdString();
    const RunRecord record = RunRecord::read(path(w.dataDir(), "Settings/Kept Lifetime Run.json"));
    EXPECT_EQ(record.end_reason, RunRecord::Stopped);
    EXPECT_EQ(record.device(), "Kept");
    EXPECT_EQ(record.cycles, (QList<int>{int(shown.cycles.size()), int(shown.cycles.size())}));

    // Saved: closing asks nothing more.
    EXPECT_TRUE(w.window().close());
    EXPECT_EQ(w.closeQuestions, (QStringList{CLOSE_QUESTION, CLOSE_QUESTION}));
}

TEST(LifetimeSavingOff, SaveDataAfterTheEndWritesTheFilesASavingTestWrites) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    LifePresenter* presenter = w.window().lifePresenter();
    Shown shown(w);
    // 36 s, a cycle every 1.2 s.
    w.setLife({3}, 0.02, 3.0, false, "Off");
    w.life().life_settings->duration_box->setValue(0.01);
    w.measure(w.life());
    ASSERT_TRUE(w.waitIdle(180s)) << log(w).toStdString();
    ASSERT_GE(shown.cycles.size(), 2) << log(w).toStdString();
    // It ran to its end, unstopped.
    EXPECT_GT(shown.cycles.last().at(3).at("time"), 30.0);
    EXPECT_EQ(lifeTitle(w), MARKED);
    EXPECT_TRUE(QDir(w.dataDir()).isEmpty());
    w.saveLifeData();
    EXPECT_EQ(lifeTitle(w), UNMARKED);
    expectShownRows(path(w.dataDir(), "Off Pixel 3 Lifetime.csv"), 3, shown.cycles);

    // The same test saving its rows as it goes, stopped after two cycles.
    const QList<CycleRecord> unsavedRun = shown.cycles;
    shown.cycles.clear();
    w.setLife({3}, 0.02, 3.0, true, "On");
    w.startQuestions.clear();
    w.measure(w.life());
    EXPECT_TRUE(w.startQuestions.isEmpty());
    ASSERT_TRUE(TestSupport::waitFor([&] { return shown.cycles.size() >= 2; }, 120s)) << log(w).toStdString();
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    presenter->finishWriting();
    EXPECT_EQ(lifeTitle(w), UNMARKED);
    EXPECT_FALSE(presenter->unsaved());
    expectShownRows(path(w.dataDir(), "On Pixel 3 Lifetime.csv"), 3, shown.cycles);

    // Both settings files say the same, byte for byte; the data files differ in their rows only.
    const QByteArray saving = fileBytes(path(w.dataDir(), "Settings/On Lifetime Settings.csv"));
    EXPECT_FALSE(saving.isEmpty());
    EXPECT_EQ(fileBytes(path(w.dataDir(), "Settings/Off Lifetime Settings.csv")).toStdString(),
              saving.toStdString());
    const QList<QByteArray> savedRows = csvRows(path(w.dataDir(), "Off Pixel 3 Lifetime.csv"));
    const QList<QByteArray> savingRows = csvRows(path(w.dataDir(), "On Pixel 3 Lifetime.csv"));
    EXPECT_EQ(savedRows.size(), unsavedRun.size() + 1);
    EXPECT_EQ(savedRows.first(), savingRows.first());
    for (const QList<QByteArray>& rows : {savedRows, savingRows})
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].count(','), 7) << rows[i].toStdString();
    EXPECT_TRUE(fileBytes(path(w.dataDir(), "Off Pixel 3 Lifetime.csv")).endsWith("\r\n"));

    // The records say how each test went, in the same form.
    const RunRecord shownRecord = RunRecord::read(path(w.dataDir(), "Settings/Off Lifetime Run.json"));
    const RunRecord savingRecord = RunRecord::read(path(w.dataDir(), "Settings/On Lifetime Run.json"));
    EXPECT_EQ(shownRecord.end_reason, RunRecord::Finished);
    EXPECT_EQ(savingRecord.end_reason, RunRecord::Stopped);
    EXPECT_EQ(shownRecord.data_files, QStringList{"Off Pixel 3 Lifetime.csv"});
    EXPECT_EQ(shownRecord.cycles, QList<int>{int(unsavedRun.size())});
    ASSERT_TRUE(shownRecord.time_origin.has_value());
    ASSERT_TRUE(shownRecord.ended.has_value());
    EXPECT_LE(shownRecord.started, *shownRecord.time_origin);
    EXPECT_LT(*shownRecord.time_origin, *shownRecord.ended);
    EXPECT_EQ(shownRecord.toJson().keys(), savingRecord.toJson().keys());
}

// A signal or the session's end asks nobody: the test is stopped as "Abort" does and the rows it
// showed are saved as "Save Data" would save them.
TEST(LifetimeSavingOff, AnUnattendedEndSavesTheShownRows) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    Shown shown(w);
    w.setLife({2}, 0.0, 3.0, false, "Ended");
    w.measure(w.life());
    ASSERT_TRUE(TestSupport::waitFor([&] { return shown.cycles.size() >= 2; }, 120s)) << log(w).toStdString();
    w.window().endProgram(QStringLiteral("SIGTERM"), 143);
    ASSERT_TRUE(TestSupport::waitFor([&] { return w.window().ended(); }, 60s));
    EXPECT_TRUE(w.closeQuestions.isEmpty());
    EXPECT_FALSE(w.window().lifePresenter()->unsaved());
    expectShownRows(path(w.dataDir(), "Ended Pixel 2 Lifetime.csv"), 2, shown.cycles);
    EXPECT_TRUE(QFileInfo::exists(path(w.dataDir(), "Settings/Ended Lifetime Settings.csv")));
}

} // namespace
