// The window's File menu on the runs: a resume whose system is not up yet touches nothing, says why
// in red and is asked again from "Resume Interrupted Test..." once the system is up, going on in
// the lifetime tab with the whole test's progress; "Switch System Off" sends the switch-off
// sequence, and not while a run holds the system.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>

#include "InterruptedTest.h"
#include "TestSupport.h"
#include "WindowRunSupport.h"
#include "gui/InterruptedRuns.h"
#include "gui/RunStatus.h"
#include "models/ModelMessages.h"
#include "models/SettingsDefaults.h"
#include "presenters/LifePresenter.h"
#include "runs/LifetimeResume.h"
#include "runs/RunRecord.h"
#include "views/Controls.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"
#include "views/LiveFiguresTable.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"

using namespace std::chrono_literals;

namespace {

#define REQUIRE_WINDOW(w) ASSERT_TRUE((w).ok()) << (w).error.toStdString()

// The start-up question about a cut-off test, answered with "Resume".
bool resumeWhenAsked(InterruptedRuns* runs) {
    if (!TestSupport::waitFor([runs] { return runs->question() != nullptr; }, 60s))
        return false;
    for (QAbstractButton* button : runs->question()->buttons())
        if (button->text() == InterruptedRuns::RESUME) {
            button->click();
            return true;
        }
    return false;
}

const LogLine* lineContaining(const QList<LogLine>& lines, const QString& text) {
    for (const LogLine& line : lines)
        if (line.text.contains(text))
            return &line;
    return nullptr;
}

} // namespace

TEST(WindowResume, ASystemThatIsDownLeavesTheTestAsItWasAndTheMenuResumesItOnceItIsUp) {
    WindowOnSimulator w({SimulatorFixture::Mode::Tcp, true, {"--noise", "0"}});
    REQUIRE_WINDOW(w);
    SettingsDict settings = SettingsDefaults::initialLifetime();
    settings.set("SYSTEM", "address", w.sim().address());
    settings.set("LIFETIME", "duration", 1.0);
    settings.set("LIFETIME", "interval", 0.0);
    settings.set("LIFETIME", "hold_v", 3.0);
    settings.set("DEVICE", "pixel_list", QList<int>{1, 2});
    settings.set("SAVE", "directory", w.dataDir());
    settings.set("SAVE", "device", "Cut");
    // Half of its hour had passed.
    const InterruptedTest::Made made = InterruptedTest::cutOff(settings, 3, 1800s);
    InterruptedTest::leavePointer(made.record);
    const QStringList paths = QStringList(made.files) << made.record;
    QList<QByteArray> before;
    for (const QString& path : paths)
        before << TestSupport::fileBytes(path);
    MenuBarView* menu = w.window().menuBarView();
    MainView* tabs = w.window().mainView();
    EXPECT_FALSE(menu->resume_action->isEnabled());

    // --- The system is not up yet.
    w.sim().stop();
    InterruptedRuns* runs = w.window().interruptedRuns();
    runs->check();
    ASSERT_TRUE(resumeWhenAsked(runs));
    EXPECT_EQ(tabs->currentWidget(), tabs->lifetime_view);
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return lineContaining(logLines(w.life().life_message), "was not resumed") != nullptr; }, 60s))
        << logTexts(w.life().life_message).join('\n').toStdString();
    ASSERT_TRUE(w.waitIdle());
    const QList<LogLine> lines = logLines(w.life().life_message);
    const LogLine* refused = lineContaining(lines, "was not resumed");
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->red);
    // The real cause and what to do, not "No device holder detected.".
    EXPECT_TRUE(refused->text.contains("Connection refused")) << refused->text.toStdString();
    EXPECT_TRUE(refused->text.contains(LifetimeResume::unreachableInWindow())) << refused->text.toStdString();
    EXPECT_EQ(lineContaining(lines, ModelMessages::noHolder()), nullptr);
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(TestSupport::fileBytes(paths[i]), before[i]) << paths[i].toStdString();
    EXPECT_EQ(RunRecord::read(made.record).end_reason, RunRecord::Running);
    // The characterisation tab is as it was: its system listed, "Measure" usable.
    EXPECT_EQ(w.ivl().address(), w.sim().address());
    EXPECT_TRUE(w.ivl().ivl_controls->start_btn->isEnabled());
    EXPECT_TRUE(w.life().life_controls->start_btn->isEnabled());
    EXPECT_TRUE(menu->resume_action->isEnabled());
    // No pixel is shown as measuring.
    EXPECT_EQ(w.life().life_figures->rowCount(), 0);

    // --- Up again: asked again from the menu, without a restart.
    ASSERT_TRUE(w.sim().restart()) << w.sim().lastError().toStdString();
    tabs->setCurrentWidget(tabs->ivl_view);
    menu->resume_action->trigger();
    EXPECT_FALSE(menu->resume_action->isEnabled());
    ASSERT_TRUE(resumeWhenAsked(runs));
    EXPECT_EQ(tabs->currentWidget(), tabs->lifetime_view);
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return logTexts(w.life().life_message).contains(LifetimeResume::resumedText()); }, 60s))
        << logTexts(w.life().life_message).join('\n').toStdString();
    // The status bar counts on from the test's start and the three cycles its files held.
    QLabel* status = w.window().runStatus()->label();
    ASSERT_TRUE(TestSupport::waitFor([&] { return status->text().contains("cycle 4"); }, 120s))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().startsWith("Elapsed 0.5")) << status->text().toStdString();
    EXPECT_FALSE(menu->switch_off_action->isEnabled());
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(logLines(w.life().life_message).last().text, ModelMessages::measurementStopped());
    const RunRecord after = RunRecord::read(made.record);
    EXPECT_EQ(after.end_reason, RunRecord::Stopped);
    EXPECT_EQ(after.resumed.size(), 1);
    EXPECT_GT(after.cycles.value(0), 3);
    EXPECT_FALSE(menu->resume_action->isEnabled());
}

TEST(WindowSwitchOff, SendsTheSequenceToTheSelectedSystemAndNotWhileARunHoldsIt) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    QAction* switchOff = w.window().menuBarView()->switch_off_action;
    EXPECT_TRUE(switchOff->isEnabled());

    const int mark = w.sim().mark();
    switchOff->trigger();
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            return logTexts(w.ivl().ivl_message).contains(LifetimeResume::switchedOffText(w.sim().address()));
        },
        30s))
        << logTexts(w.ivl().ivl_message).join('\n').toStdString();
    const QStringList commands = w.sim().commands(mark);
    const int zero = commands.indexOf("smu1 set voltage 0");
    ASSERT_GE(zero, 0) << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.value(zero + 1), "smu1 set enabled False");
    EXPECT_TRUE(commands.contains("smartio set luxenable 0 0")) << commands.join(" | ").toStdString();
    EXPECT_TRUE(switchOff->isEnabled());

    // A run holds the system from its start to its end.
    w.setLife({1}, 0.0, 3.0, false, "Held");
    w.measure(w.life());
    EXPECT_FALSE(switchOff->isEnabled());
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return logTexts(w.life().life_message).contains(ModelMessages::measurementStarted()); }, 60s));
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    EXPECT_TRUE(switchOff->isEnabled());
}
