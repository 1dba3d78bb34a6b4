/*
 * Feeds a LifetimePlot one cycle of measurements at a time and checks curves, legend, time axis
 * and visibility. A run starts with resetPlot and its pixel list; updatePlot then appends a point
 * for the pixels in the cycle, turning seconds into hours. Curves belong to a pixel number and
 * exist whether or not that pixel is in the run, so a reset empties and hides them instead of
 * creating new ones. The last case checks LifetimeGraph, the graph type behind the dashed
 * secondary curves, on its own.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "PlotTestData.h"
#include "plots/LifetimeGraph.h"
#include "plots/LifetimePlot.h"
#include "plots/PixelLegendItem.h"
#include "util/ZelvanWidgets.h"

namespace {

// All pixels of a cycle share one time here. The values depend on the pixel number, so a point
// drawn on the wrong curve shows up: pixel 3 gives 3e-3 on the left and 300 on the right.
CycleRecord cycle(const QList<int>& pixels, double time_s) {
    CycleRecord c;
    for (int pixel : pixels)
        c.insert(pixel, PlotTestData::lifetimePoint(time_s, 1e-3 * pixel, 100.0 * pixel));
    return c;
}

// The cast is unchecked and relies on the legend holding PixelLegendItem entries alone.
QStringList legendLabels(const QCPLegend* legend) {
    QStringList labels;
    for (int i = 0; i < legend->itemCount(); ++i)
        labels << static_cast<PixelLegendItem*>(legend->item(i))->label();
    return labels;
}

} // namespace

TEST(LifetimePlot, PointAt5400SecondsIsDrawnAtOneAndAHalfHours) {
    LifetimePlot plot;
    plot.resetPlot({3});
    plot.updatePlot(cycle({3}, 0.0));
    plot.updatePlot(cycle({3}, 5400.0));
    const auto data = plot.primaryCurve(3)->data();
    // Fatal, because the lines below step to the second point.
    ASSERT_EQ(data->size(), 2);
    EXPECT_DOUBLE_EQ((data->constBegin() + 1)->key, 1.5);
    EXPECT_DOUBLE_EQ((data->constBegin() + 1)->value, 3e-3);
    EXPECT_DOUBLE_EQ((plot.secondaryCurve(3)->data()->constBegin() + 1)->value, 300.0);
    EXPECT_EQ(plot.plot->xAxis->label(), QStringLiteral("Elapsed Time (Hours)"));
}

TEST(LifetimePlot, ASwitchedOutPixelsCurvesEndWithAMarkAndItsLegendSaysWhy) {
    LifetimePlot plot;
    plot.resetPlot({1, 2, 3});
    plot.updatePlot(cycle({1, 2, 3}, 0.0));
    plot.updatePlot(cycle({1, 2, 3}, 3600.0));
    // The last argument decides whether the curves get an end mark; the legend shows the reason in
    // either case.
    plot.markPixel(2, "shorted", true);
    plot.markPixel(3, "open", false);
    // Pixel 2 is absent from this cycle, so its last point stays at 3600 s, while pixel 3 still
    // gains one at 2 h.
    plot.updatePlot(cycle({1, 3}, 7200.0));
    EXPECT_EQ(legendLabels(plot.plot->legend),
              (QStringList{"Pixel 1", "Pixel 2 (shorted)", "Pixel 3 (open)"}));
    // The marks sit on both curves' last points, at 1 h; an open pixel has none.
    const QList<QCPItemTracer*> marks = plot.endMarks(2);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0]->graph(), plot.primaryCurve(2));
    EXPECT_EQ(marks[1]->graph(), plot.secondaryCurve(2));
    for (QCPItemTracer* mark : marks) {
        // A tracer works out its position when it is drawn or when asked. Nothing is replotted
        // here, so it has to be asked before the key is read.
        mark->updatePosition();
        EXPECT_DOUBLE_EQ(mark->position->key(), 1.0);
    }
    EXPECT_TRUE(plot.endMarks(3).isEmpty());
    // A new run starts without them.
    plot.resetPlot({1, 2});
    EXPECT_TRUE(plot.endMarks(2).isEmpty());
    EXPECT_EQ(legendLabels(plot.plot->legend), (QStringList{"Pixel 1", "Pixel 2"}));
    // Counts the items in the plot itself, so marks that were merely forgotten by endMarks would
    // still fail this.
    EXPECT_EQ(plot.plot->itemCount(), 0);
}

// Short and long tests alike read in a unit of time, never with an SI prefix ("mHours"): the
// ticks are whole steps of that unit.
TEST(LifetimePlot, TheTimeAxisIsInMinutesHoursOrDaysByItsRange) {
    // The axis range and its ticks stay in hours; the unit changes just the label and the tick
    // texts. A range of 0.9 h still reads in minutes, 48 h in hours and 168 h in days.
    struct Case {
        double upper_h;
        QString label;
        double scale; // hours into the unit
    } cases[] = {
        {0.05, "Elapsed Time (Minutes)", 60.0},     {0.9, "Elapsed Time (Minutes)", 60.0},
        {1.5, "Elapsed Time (Hours)", 1.0},         {48.0, "Elapsed Time (Hours)", 1.0},
        {168.0, "Elapsed Time (Days)", 1.0 / 24.0},
    };
    LifetimePlot plot;
    plot.resize(900, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upper_h);
        plot.plot->xAxis->setRange(0.0, c.upper_h);
        // Checked before the replot, so the label must follow the range change at once.
        EXPECT_EQ(plot.plot->xAxis->label(), c.label);
        // Tick positions and texts are generated during a replot; without it the vectors would
        // belong to an earlier range.
        plot.plot->replot();
        const QVector<double> ticks = plot.plot->xAxis->tickVector();
        const QVector<QString> labels = plot.plot->xAxis->tickVectorLabels();
        ASSERT_GE(ticks.size(), 2);
        for (int i = 0; i < ticks.size(); ++i) {
            bool number = false;
            // A tick at 0.25 h on a minutes axis has to read 15, and one at 24 h on a days axis
            // has to read 1. The conversion also sets the flag tested next, so this line must come
            // first.
            EXPECT_NEAR(labels[i].toDouble(&number), ticks[i] * c.scale, 1e-9) << labels[i].toStdString();
            EXPECT_TRUE(number) << labels[i].toStdString();
        }
    }
}

// The first cycle of a several-pixel test measures its pixels seconds apart, or a single point
// at time 0: the axis still starts at 0 and shows a readable minute, not a sliver of it.
TEST(LifetimePlot, TheFirstCycleShowsAMinuteFromTheStart) {
    // Times in seconds, one per pixel: a lone point at zero, one barely after it, four pixels two
    // seconds apart, and a start as late as 30 s, which must still leave zero in view.
    const QList<QList<double>> firstCycles = {{0.0}, {1e-5}, {0.0, 2.0, 4.0, 6.0}, {30.0, 33.0}};
    for (const QList<double>& times : firstCycles) {
        SCOPED_TRACE(times.size());
        LifetimePlot plot;
        plot.resize(900, 600);
        QList<int> pixels;
        for (int i = 0; i < times.size(); ++i)
            pixels << i + 1;
        plot.resetPlot(pixels);
        // Each pixel arrives in its own cycle, so the range is worked out again as the points come
        // in.
        for (int i = 0; i < times.size(); ++i)
            plot.updatePlot(cycle({pixels[i]}, times[i]));
        const QCPRange range = plot.plot->xAxis->range();
        EXPECT_LE(range.lower, 0.0);
        // One minute, in the hours the axis counts in.
        EXPECT_GE(range.upper, 1.0 / 60.0);
        EXPECT_EQ(plot.plot->xAxis->label(), QStringLiteral("Elapsed Time (Minutes)"));
        plot.plot->replot();
        // An exponent in a tick text would mean the labels show tiny fractions instead of readable
        // steps.
        for (const QString& label : plot.plot->xAxis->tickVectorLabels())
            EXPECT_FALSE(label.contains('e')) << label.toStdString();
    }
}

TEST(LifetimePlot, PixelColourIsFixedWhateverRunsWithIt) {
    LifetimePlot plot;
    // The runs vary both the companions and the order. The hue is 30 * (pixel - 1), so pixel 3
    // stays at 60 and pixel 12 at 330.
    for (const QList<int>& run : {QList<int>{3, 12}, QList<int>{1, 2, 3, 12}, QList<int>{12, 3}}) {
        plot.resetPlot(run);
        EXPECT_EQ(plot.primaryCurve(3)->pen().color(), QColor::fromHsv(60, 255, 200));
        EXPECT_EQ(plot.primaryCurve(12)->pen().color(), QColor::fromHsv(330, 255, 200));
    }
    // The last run listed just 12 and 3, yet all twelve pixels have curves with their pens set.
    for (int pixel = 1; pixel <= 12; ++pixel) {
        EXPECT_EQ(plot.secondaryCurve(pixel)->pen().color().hue(), 30 * (pixel - 1));
        EXPECT_DOUBLE_EQ(plot.primaryCurve(pixel)->pen().widthF(), 3.0);
        EXPECT_EQ(plot.primaryCurve(pixel)->pen().style(), Qt::SolidLine);
        EXPECT_EQ(plot.secondaryCurve(pixel)->pen().style(), Qt::DashLine);
        EXPECT_EQ(plot.secondaryCurve(pixel)->name(), QStringLiteral("Pixel %1").arg(pixel));
    }
}

TEST(LifetimePlot, ResetEmptiesCurvesAndShowsOnlyTheRunsPixels) {
    LifetimePlot plot;
    plot.resetPlot({1, 2});
    plot.updatePlot(cycle({1, 2}, 60.0));
    // Left unchecked on purpose, to see what the next reset does with it.
    plot.left_check->setChecked(false);
    plot.resetPlot({7, 4});
    EXPECT_EQ(plot.primaryCurve(1)->data()->size(), 0);
    // The legend follows the order of the list passed in, not the pixel numbers.
    EXPECT_EQ(legendLabels(plot.plot->legend), (QStringList{"Pixel 7", "Pixel 4"}));
    // The reset shows the listed curves whatever the boxes say; the boxes keep their state.
    EXPECT_FALSE(plot.left_check->isChecked());
    EXPECT_EQ(plot.plot->main_view->items(),
              (QList<QCPAbstractPlottable*>{plot.primaryCurve(7), plot.primaryCurve(4)}));
    EXPECT_EQ(plot.plot->right_axis->items(),
              (QList<QCPAbstractPlottable*>{plot.secondaryCurve(7), plot.secondaryCurve(4)}));
    EXPECT_FALSE(plot.primaryCurve(1)->visible());
}

TEST(LifetimePlot, ShowAndHideBringBackOnlyTheCurrentRun) {
    LifetimePlot plot;
    plot.resetPlot({2, 9});
    plot.updatePlot(cycle({2, 9}, 0.0));
    plot.left_check->setChecked(false);
    EXPECT_TRUE(plot.plot->main_view->items().isEmpty());
    // Points keep arriving while hidden.
    plot.updatePlot(cycle({2, 9}, 3600.0));
    // One point from before hiding and one from after: hiding affects the display, not the data.
    EXPECT_EQ(plot.primaryCurve(9)->data()->size(), 2);
    plot.left_check->setChecked(true);
    EXPECT_EQ(plot.plot->main_view->items(),
              (QList<QCPAbstractPlottable*>{plot.primaryCurve(2), plot.primaryCurve(9)}));
    // Called directly, without the check box; the call without an argument below shows the curves
    // again.
    plot.showHideRight(false);
    EXPECT_TRUE(plot.plot->right_axis->items().isEmpty());
    plot.showHideRight();
    EXPECT_EQ(plot.plot->right_axis->items().size(), 2);
    EXPECT_TRUE(plot.secondaryCurve(2)->visible());
    // Pixel 3 is not in this run, so showing the axis must not bring its curve back.
    EXPECT_FALSE(plot.secondaryCurve(3)->visible());
}

TEST(LifetimePlot, AxesTakeTheQuantitiesOfTheRun) {
    LifetimePlot plot;
    QSignalSpy spy(&plot, &LifetimePlot::axis_signal);
    plot.resetPlot({5});
    // The quantities are chosen before the cycle arrives, so its first point already carries them.
    plot.updateLeftAxis(QStringLiteral("Current Efficiency"));
    plot.updateRightAxis(QStringLiteral("Illuminance"));
    EXPECT_EQ(spy.count(), 2);
    plot.updatePlot(cycle({5}, 7200.0));
    EXPECT_DOUBLE_EQ(plot.primaryCurve(5)->data()->constBegin()->value, 7.0);
    EXPECT_DOUBLE_EQ(plot.secondaryCurve(5)->data()->constBegin()->value, 50.0);
    EXPECT_EQ(plot.plot->axisUnit(plot.plot->yAxis), QStringLiteral("cd/A"));
    EXPECT_EQ(plot.plot->axisUnit(plot.plot->yAxis2), QStringLiteral("lx"));
    plot.enableUI(false);
    // Unlike in IVLPlot, the check boxes stay usable while the rest of the controls is disabled.
    EXPECT_TRUE(plot.left_check->isEnabled());
    EXPECT_TRUE(plot.reset_button->isEnabled());
}

TEST(LifetimeGraph, CutsDashedLinesIntoTheDashPattern) {
    // Width 1: 4 on, 2 off, carried on across the corner at (10, 0).
    const QVector<QLineF> dashes =
        LifetimeGraph::dashes({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}, 1.0);
    // Measured along the line, dashes cover 0 to 4, 6 to 10, 12 to 16 and 18 to 22. The corner is
    // at length 10, so the gap from 10 to 12 lies on the vertical part and the third dash starts
    // at y = 2. The line ends at 20, which cuts the last dash to half its length.
    const QVector<QLineF> expected = {QLineF(0, 0, 4, 0), QLineF(6, 0, 10, 0), QLineF(10, 2, 10, 6),
                                      QLineF(10, 8, 10, 10)};
    ASSERT_EQ(dashes.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(dashes[i].x1(), expected[i].x1(), 1e-9);
        EXPECT_NEAR(dashes[i].y1(), expected[i].y1(), 1e-9);
        EXPECT_NEAR(dashes[i].x2(), expected[i].x2(), 1e-9);
        EXPECT_NEAR(dashes[i].y2(), expected[i].y2(), 1e-9);
    }
    // Width 3 scales the pattern; a missing point breaks the line.
    const QVector<QLineF> wide =
        LifetimeGraph::dashes({QPointF(0, 0), QPointF(30, 0), QPointF(qQNaN(), 0), QPointF(40, 0)}, 3.0);
    // At width 3 the pattern is 12 on and 6 off, giving 0 to 12 and 18 to 30. The point at x = 40
    // stands alone after the missing one, so it adds no dash.
    ASSERT_EQ(wide.size(), 2);
    EXPECT_DOUBLE_EQ(wide[1].x1(), 18.0);
    EXPECT_DOUBLE_EQ(wide[1].x2(), 30.0);

    LifetimePlot plot;
    // Ties the pattern to the plot: the dashed right-hand curves must be of the type that cuts its
    // own dashes.
    EXPECT_NE(qobject_cast<LifetimeGraph*>(plot.secondaryCurve(4)), nullptr);
}
