// The pixel rules through the real window against quarvel-sim: a pixel that shorts mid-test is
// told of in red, its curves end with a mark and its legend entry says why, its file gets no more
// rows, and the run record keeps it.
#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "WindowRunSupport.h"
#include "plots/LifetimePlot.h"
#include "presenters/LifePresenter.h"
#include "runs/RunRecord.h"
#include "views/LifetimeSettings.h"
#include "views/LifetimeView.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowPixelRules, AShortedPixelIsSwitchedOutOnThePlotInTheLogAndInTheRecord) {
    // Pixel 2 shorts some 4 s after the simulator starts: in the first cycles of the test.
    WindowOnSimulator w({SimulatorFixture::Mode::Serial,
                         false,
                         {"--noise", "0", "--spread", "0", "--short-after", "2:0.0011"}});
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    w.setLife({1, 2, 3}, 0.0, 3.0, true, "Ruled");
    w.life().life_settings->stop_at_box->setCurrentText("LT50");
    w.measure(w.life());
    LifetimePlot& plot = *w.life().life_plot;
    ASSERT_TRUE(TestSupport::waitFor([&] { return plot.legendLabel(2) == "Pixel 2 (shorted)"; }, 120s))
        << logTexts(w.life().life_message).join('\n').toStdString();
    const QString pixel1 = QDir(w.dataDir()).filePath("Ruled Pixel 1 Lifetime.csv");
    const QString pixel2 = QDir(w.dataDir()).filePath("Ruled Pixel 2 Lifetime.csv");
    const int rowsAtSwitchOut = csvRows(pixel1).size();
    ASSERT_TRUE(TestSupport::waitFor([&] { return csvRows(pixel1).size() >= rowsAtSwitchOut + 2; }, 120s));
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
    w.window().lifePresenter()->finishWriting();

    const QList<LogLine> lines = logLines(w.life().life_message);
    const auto shorted = std::find_if(lines.begin(), lines.end(), [](const LogLine& line) {
        return line.text.startsWith(
            "Pixel 2 switched out: shorted (no reading at 3 V in two consecutive cycles)");
    });
    ASSERT_NE(shorted, lines.end()) << logTexts(w.life().life_message).join('\n').toStdString();
    EXPECT_TRUE(shorted->red);
    EXPECT_EQ(plot.endMarks(2).size(), 2);
    EXPECT_TRUE(plot.endMarks(1).isEmpty());
    EXPECT_EQ(plot.legendLabel(1), "Pixel 1");

    // Pixel 2's file stopped at the cycle that showed the short; the others went on.
    EXPECT_LT(csvRows(pixel2).size(), csvRows(pixel1).size() - 1);
    const RunRecord record = RunRecord::read(QDir(w.dataDir()).filePath("Settings/Ruled Lifetime Run.json"));
    EXPECT_EQ(record.end_reason, RunRecord::Stopped);
    EXPECT_EQ(record.settings.integer("RULES", "stop_at"), 50);
    ASSERT_EQ(record.pixel_events.size(), 1);
    EXPECT_EQ(record.pixel_events[0].pixel, 2);
    EXPECT_EQ(record.pixel_events[0].reason, "shorted");
    EXPECT_DOUBLE_EQ(record.pixel_events[0].time, csvRows(pixel2).last().split(',').first().toDouble());
}

} // namespace
