// The characterisation tab never drops measured points without asking: a run that a lost
// connection ends keeps what it measured, "Measure" asks before it gives unsaved results up, and a
// start that the save fields refuse leaves the results and their mark alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include "TestSupport.h"
#include "WindowRunSupport.h"
#include "presenters/IVLPresenter.h"
#include "util/FileFunctions.h"
#include "util/ZelvanWidgets.h"
#include "views/Controls.h"
#include "views/IVLView.h"
#include "views/MainView.h"

using namespace std::chrono_literals;

namespace {

#define REQUIRE_WINDOW(w) ASSERT_TRUE((w).ok()) << (w).error.toStdString()

const QString MARKED = QStringLiteral("&Characterisation*");
const QString UNMARKED = QStringLiteral("&Characterisation");
const QString START_QUESTION =
    QStringLiteral("Unsaved Data|There is unsaved data, start a new measurement anyway?");
const QString CLOSE_QUESTION = QStringLiteral("Unsaved Data|There is unsaved data, close anyway?");

// Pixels 1 and 2 from 0 to 3 V by 0.25 V: 13 points each. Pixel 2 alone reads light sensor 0; the
// simulator drops the connection at its fourth reading, so pixel 2 has three whole points.
const QList<int> PIXELS{1, 2};
constexpr double END_V = 3.0;
constexpr double INC_V = 0.25;
constexpr int WHOLE_ROWS = 1 + 13;
constexpr int CUT_ROWS = 1 + 3;
const QString FAILED_MESSAGE =
    QStringLiteral("Measurement failed; saving the 2 pixel(s) measured so far (16 points).");

QStringList dropInSecondPixel() {
    return {"--fault",       "close", "--fault-match", "smartio get lux 0",
            "--fault-after", "3",     "--fault-count", "1"};
}

QString path(const QString& dir, const QString& name) {
    return QDir(dir).filePath(name);
}

QStringList dataFiles(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

QString ivlTitle(WindowOnSimulator& w) {
    return w.window().mainView()->getTabTitles().first;
}

// The commands the simulator served after it dropped the connection; empty when it never did.
QStringList commandsAfterTheDrop(const SimulatorFixture& sim) {
    const QList<SimLogEntry> log = sim.log();
    QStringList commands;
    bool dropped = false;
    for (const SimLogEntry& e : log) {
        if (e.kind == "fault")
            dropped = true;
        else if (dropped && e.kind == "cmd")
            commands << e.text;
    }
    return commands;
}

// The set voltage column of a data file's rows after the header.
QList<double> voltages(const QString& file) {
    QList<double> values;
    const QList<QByteArray> rows = csvRows(file);
    for (int i = 1; i < rows.size(); ++i)
        values << rows[i].split(',')[0].toDouble();
    return values;
}

// Presses "Measure" of the characterisation tab and answers a question it asks; returns the
// question as "title|text", empty when none was asked.
QString measureAnswering(WindowOnSimulator& w, QMessageBox::StandardButton answer) {
    QString asked;
    QPointer<QTimer> watch = answerNextDialog([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        asked = box->windowTitle() + "|" + box->text();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        clickButton(dialog, answer);
    });
    w.measure(w.ivl());
    delete watch.data();
    return asked;
}

// ---- A connection lost in the second pixel ----

struct DropCase {
    const char* name;
    bool autoSave;
};

class ConnectionDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(ConnectionDrop, KeepsTheFirstPixelWholeAndTheSecondUpToItsLastWholePoint) {
    const DropCase c = GetParam();
    WindowOnSimulator w({SimulatorFixture::Mode::Tcp, false, dropInSecondPixel()});
    REQUIRE_WINDOW(w);
    w.setIvl(PIXELS, 0.0, END_V, INC_V, false, c.autoSave, "Drop");
    w.measure(w.ivl());
    ASSERT_TRUE(w.waitIdle());

    // The instrument was switched off after the drop, and the error was shown.
    const QStringList after = commandsAfterTheDrop(w.sim());
    for (const char* command : {"smu1 set voltage 0", "smu1 set enabled False", "smartio set luxenable 0 0"})
        EXPECT_TRUE(after.contains(command)) << command << "\n" << after.join(" | ").toStdString();
    ASSERT_NE(w.ivl().errorDialog(), nullptr);
    EXPECT_TRUE(w.ivl().errorDialog()->isVisible());
    QList<LogLine> lines = logLines(w.ivl().ivl_message);
    EXPECT_EQ(lines.last().text, "Measurement finished");
    EXPECT_EQ(w.window().ivlPresenter()->result().size(), 2);

    const QString one = path(w.dataDir(), "Drop Pixel 1.csv");
    const QString two = path(w.dataDir(), "Drop Pixel 2.csv");
    if (c.autoSave) {
        const int failed = lineIndex(lines, FAILED_MESSAGE);
        EXPECT_GE(failed, 0) << logTexts(w.ivl().ivl_message).join(" | ").toStdString();
        EXPECT_LT(failed, lineIndex(lines, "Data saved to " + w.dataDir()));
        EXPECT_EQ(ivlTitle(w), UNMARKED);
    } else {
        EXPECT_EQ(lineIndex(lines, FAILED_MESSAGE), -1);
        EXPECT_TRUE(dataFiles(w.dataDir()).isEmpty());
        EXPECT_EQ(ivlTitle(w), MARKED);
        // Closing asks; No keeps the window and the results.
        EXPECT_FALSE(w.window().close());
        EXPECT_EQ(w.closeQuestions, QStringList{CLOSE_QUESTION});
        w.saveIvlData();
        lines = logLines(w.ivl().ivl_message);
        EXPECT_EQ(lines.last().text, "Data saved to " + w.dataDir());
        EXPECT_EQ(ivlTitle(w), UNMARKED);
    }
    EXPECT_EQ(dataFiles(w.dataDir()), (QStringList{"Drop Pixel 1.csv", "Drop Pixel 2.csv"}));
    EXPECT_EQ(csvRows(one).size(), WHOLE_ROWS);
    ASSERT_EQ(csvRows(two).size(), CUT_ROWS);
    const QList<double> measured = voltages(two);
    for (int i = 0; i < measured.size(); ++i)
        EXPECT_NEAR(measured[i], i * INC_V, 1e-3) << "point " << i;
    for (const QByteArray& row : csvRows(two))
        EXPECT_EQ(row.count(','), 6) << row.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(w.dataDir(), "Settings/Drop IVL Settings.csv")));
}

INSTANTIATE_TEST_SUITE_P(AutomaticSaving, ConnectionDrop,
                         ::testing::Values(DropCase{"On", true}, DropCase{"Off", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- "Measure" over unsaved results, and a refused start ----

TEST(UnsavedResults, MeasureAsksFirstAndNoOrARefusedStartLeavesThemAsTheyWere) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    IVLPresenter* presenter = w.window().ivlPresenter();
    w.setIvl({1}, 0.0, 0.5, 0.5, false, false, "Kept");
    w.measure(w.ivl());
    ASSERT_TRUE(w.waitIdle());
    ASSERT_EQ(ivlTitle(w), MARKED);
    const ResultsByPixel results = presenter->result();
    ASSERT_EQ(results.size(), 1);
    const QString lastUsed = FileFunctions::profileFile(FileFunctions::ivlProfilePath(), "Last Used");
    const QByteArray profile = fileBytes(lastUsed);
    QStringList log = logTexts(w.ivl().ivl_message);
    const int mark = w.sim().mark();
    auto unchanged = [&](const char* step) {
        EXPECT_EQ(ivlTitle(w), MARKED) << step;
        EXPECT_TRUE(presenter->unsaved()) << step;
        EXPECT_EQ(presenter->result(), results) << step;
        EXPECT_TRUE(w.ivl().ivl_controls->start_btn->isEnabled()) << step;
        EXPECT_EQ(fileBytes(lastUsed), profile) << step;
        EXPECT_TRUE(w.sim().commands(mark).isEmpty()) << step;
        EXPECT_TRUE(dataFiles(w.dataDir()).isEmpty()) << step;
    };

    // No: nothing at all happens.
    EXPECT_EQ(measureAnswering(w, QMessageBox::No), START_QUESTION);
    EXPECT_EQ(logTexts(w.ivl().ivl_message), log);
    unchanged("No");

    // Yes, but automatic saving on and no device label: the start is refused and changes nothing.
    w.ivl().ivl_save->auto_save_on->setChecked(true);
    w.ivl().ivl_save->device_box->setText(QString());
    EXPECT_EQ(measureAnswering(w, QMessageBox::Yes), START_QUESTION);
    const LogLine refused = logLines(w.ivl().ivl_message).last();
    EXPECT_EQ(refused.text, "No device label entered");
    EXPECT_TRUE(refused.red);
    log << "No device label entered";
    EXPECT_EQ(logTexts(w.ivl().ivl_message), log);
    unchanged("refused");
    // Still unsaved: closing asks too.
    EXPECT_FALSE(w.window().close());
    EXPECT_EQ(w.closeQuestions, QStringList{CLOSE_QUESTION});

    // Yes with a label: the new run replaces them and saves its own.
    w.ivl().ivl_save->device_box->setText("New");
    EXPECT_EQ(measureAnswering(w, QMessageBox::Yes), START_QUESTION);
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(ivlTitle(w), UNMARKED);
    EXPECT_FALSE(presenter->unsaved());
    EXPECT_EQ(dataFiles(w.dataDir()), QStringList{"New Pixel 1.csv"});

    // Nothing unsaved: "Measure" asks nothing.
    EXPECT_EQ(measureAnswering(w, QMessageBox::No), QString());
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(dataFiles(w.dataDir()), (QStringList{"New Pixel 1 (2).csv", "New Pixel 1.csv"}));
}

// ---- The window and quarvel-cli keep the same points of a run that a lost connection ended ----

TEST(SameFiles, TheWindowAndQuarvelCliWriteIdenticalFilesForARunEndedByALostConnection) {
    SimulatorFixture::Options options;
    // No noise, and ageing slowed so far that the two runs' different timing cannot show.
    options.args = QStringList{"--noise", "0", "--time-scale", "1e-6"} + dropInSecondPixel();
    WindowOnSimulator w(options);
    REQUIRE_WINDOW(w);
    const QString cli = TestSupport::binaryPath("cli/quarvel-cli");
    ASSERT_TRUE(QFileInfo::exists(cli));
    w.setIvl(PIXELS, 0.0, END_V, INC_V, false, true, "Same");
    w.measure(w.ivl());
    ASSERT_TRUE(w.waitIdle());
    ASSERT_EQ(csvRows(path(w.dataDir(), "Same Pixel 2.csv")).size(), CUT_ROWS);

    // A fresh simulator of the same kind, with the same fault, answers the runner.
    w.sim().stop();
    ASSERT_TRUE(w.sim().start(options)) << w.sim().lastError().toStdString();
    const QString theirs = path(w.dataDir(), "cli");
    QDir().mkpath(theirs);
    QProcess process;
    process.start(cli, {"ivl", "--profile",
                        FileFunctions::profileFile(FileFunctions::ivlProfilePath(), "Last Used"), "--address",
                        w.sim().address(), "--directory", theirs});
    ASSERT_TRUE(process.waitForFinished(180000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 1) << out.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(FAILED_MESSAGE)) << out.toStdString();

    for (const char* name : {"Same Pixel 1.csv", "Same Pixel 2.csv", "Settings/Same IVL Settings.csv"}) {
        const QByteArray mine = fileBytes(path(w.dataDir(), name));
        EXPECT_FALSE(mine.isEmpty()) << name;
        EXPECT_EQ(mine.toStdString(), fileBytes(path(theirs, name)).toStdString()) << name;
    }
}

} // namespace
