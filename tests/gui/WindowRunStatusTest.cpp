// The real main window against the simulated test system: the run's progress in the status bar
// while a sweep or a lifetime test runs and nothing around them, and the plots' save dialog
// starting in the tab's save directory.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QRegularExpression>

#include "TestSupport.h"
#include "WindowRunSupport.h"
#include "gui/RunStatus.h"
#include "plots/PlotMenu.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"

using namespace std::chrono_literals;

namespace {

#define REQUIRE_WINDOW(w) ASSERT_TRUE((w).ok()) << (w).error.toStdString()

// The status bar's progress text, empty when it is not shown.
QString shown(WindowOnSimulator& w) {
    QLabel* label = w.window().runStatus()->label();
    return label->isVisibleTo(&w.window()) ? label->text() : QString();
}

// Waits until the shown text matches, keeping every text seen on the way.
bool waitForText(WindowOnSimulator& w, const QRegularExpression& pattern, QStringList& seen,
                 std::chrono::milliseconds deadline = 60s) {
    return TestSupport::waitFor(
        [&] {
            const QString text = shown(w);
            if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
                seen << text;
            return pattern.match(text).hasMatch();
        },
        deadline);
}

TEST(RunStatusBar, ShowsASweepsProgressWhileItRunsAndNothingBeforeOrAfter) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    EXPECT_EQ(shown(w), "");

    // A start refused before the run (automatic saving without a device label) shows nothing.
    w.setIvl({1, 2}, 0.0, 1.0, 0.1, false, true, "");
    w.measure(w.ivl());
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(shown(w), "");
    EXPECT_FALSE(w.window().runStatus()->active());

    w.setIvl({1, 2}, 0.0, 1.0, 0.1, false, false, "Dev");
    w.measure(w.ivl());
    QStringList seen;
    const QRegularExpression secondPixel(QString::fromUtf8("^Pixel 2 of 2 · point ([1-9]\\d*) of 11 · "));
    ASSERT_TRUE(waitForText(w, secondPixel, seen)) << seen.join('\n').toStdString();
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(shown(w), "");
    EXPECT_FALSE(w.window().runStatus()->active());

    // The first pixel was shown before the second, each text with the time left.
    const QRegularExpression firstPixel(QString::fromUtf8("^Pixel 1 of 2 · point \\d+ of 11 · "));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(firstPixel.match(seen.first()).hasMatch()) << seen.join('\n').toStdString();
    for (const QString& text : seen)
        EXPECT_TRUE(text.endsWith(" left")) << text.toStdString();
}

TEST(RunStatusBar, ShowsALifetimeTestsCyclesUntilItIsAborted) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    w.setLife({1}, 0.0, 3.0, false, "Life");
    w.measure(w.life());
    QStringList seen;
    const QRegularExpression laterCycle(QString::fromUtf8(
        "^Elapsed \\d+\\.\\d+ h of \\d+(\\.\\d+)? h · cycle ([3-9]|\\d\\d+)( of \\d+)? · ends about "));
    ASSERT_TRUE(waitForText(w, laterCycle, seen)) << seen.join('\n').toStdString();
    EXPECT_TRUE(shown(w).startsWith("Elapsed "));
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(shown(w), "");
    EXPECT_FALSE(w.window().runStatus()->active());
}

TEST(PlotSaveDialog, StartsInTheTabsSaveDirectoryWithItsDeviceLabel) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    w.setIvl({1}, 0.0, 1.0, 0.5, false, false, "Dev A");
    w.setLife({1}, 1.0, 3.0, false, "Dev B");
    EXPECT_EQ(w.ivl().ivl_plot->plot_menu->proposedPath(), QDir(w.dataDir()).filePath("Dev A IVL.png"));
    EXPECT_EQ(w.life().life_plot->plot_menu->proposedPath(),
              QDir(w.dataDir()).filePath("Dev B Lifetime.png"));
    // What the panel holds when the dialog opens counts, not what it held when the tab was made.
    w.ivl().ivl_save->device_box->setText("Dev C");
    EXPECT_EQ(w.ivl().ivl_plot->plot_menu->proposedPath(), QDir(w.dataDir()).filePath("Dev C IVL.png"));
}

} // namespace
