/*
 * Feeds an IVLPlot synthetic sweeps and reads back its curves, legend, axes and controls. The
 * cases follow the order the widget works in: resetPlot starts a run with its pixel list, addCurve
 * opens the pair for the next pixel, and updatePlot fills the newest pair from a whole record. The
 * records from PlotTestData grow linearly with voltage and with a scale factor, so an expected
 * value can be worked out by hand, for example a Current of v times the scale. The later cases
 * change quantities, visibility and ranges on a plot filled this way.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "PlotTestData.h"
#include "plots/IVLPlot.h"
#include "plots/PixelLegendItem.h"
#include "util/ZelvanWidgets.h"

namespace {

// QCPCurve sorts its data by the parameter t and not by key, so this walk gives the voltages in
// the order they were drawn. A sweep that turns back therefore comes out as measured, with
// repeated keys.
QVector<double> keysOf(const QCPCurve* curve) {
    QVector<double> keys;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        keys.append(it->key);
    return keys;
}

QVector<double> valuesOf(const QCPCurve* curve) {
    QVector<double> values;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        values.append(it->value);
    return values;
}

// The cast is unchecked, so this holds only while the legend contains nothing but PixelLegendItem
// entries.
QStringList legendLabels(const QCPLegend* legend) {
    QStringList labels;
    for (int i = 0; i < legend->itemCount(); ++i)
        labels << static_cast<PixelLegendItem*>(legend->item(i))->label();
    return labels;
}

// A run over the given pixels, each with a three-point sweep scaled by its position.
void run(IVLPlot& plot, const QList<int>& pixels, bool meas_light) {
    // addCurve has to come before updatePlot for each pixel, because updatePlot writes to the pair
    // added last. The scale is the position plus one: for pixels {2, 5, 7} the currents end at 2,
    // 4 and 6 at 2 V.
    plot.resetPlot(pixels, meas_light);
    for (int i = 0; i < pixels.size(); ++i) {
        plot.addCurve(QString::number(pixels.at(i)));
        plot.updatePlot(PlotTestData::record({0.0, 1.0, 2.0}, i + 1));
    }
}

} // namespace

TEST(IVLPlot, FourPixelsTakeTheirHuesPensAndLegendEntries) {
    IVLPlot plot;
    run(plot, {2, 5, 7, 8}, true);
    // Fatal on purpose, since the loop below indexes four pairs.
    ASSERT_EQ(plot.curves().size(), 4);
    // The hue circle is divided by the number of pixels in the run, 360 / 4 = 90, and handed out
    // by position rather than by pixel number: pixel 2 gets 0 and pixel 8 gets 270.
    const int hues[] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i) {
        const IVLPlot::CurvePair& pair = plot.curves().at(i);
        SCOPED_TRACE(pair.pixel_str.toStdString());
        EXPECT_EQ(pair.primary->pen().color().hue(), hues[i]);
        EXPECT_EQ(pair.primary->pen().color(), QColor::fromHsv(hues[i], 255, 200));
        EXPECT_EQ(pair.secondary->pen().color(), pair.primary->pen().color());
        EXPECT_DOUBLE_EQ(pair.primary->pen().widthF(), 2.5);
        EXPECT_DOUBLE_EQ(pair.secondary->pen().widthF(), 2.5);
        EXPECT_EQ(pair.primary->pen().style(), Qt::SolidLine);
        EXPECT_EQ(pair.secondary->pen().style(), Qt::DashLine);
        EXPECT_EQ(pair.primary->name(), QStringLiteral("Pixel %1 Left").arg(pair.pixel_str));
        EXPECT_EQ(pair.secondary->name(), QStringLiteral("Pixel %1 Right").arg(pair.pixel_str));
        EXPECT_EQ(pair.primary->valueAxis(), plot.plot->yAxis);
        EXPECT_EQ(pair.secondary->valueAxis(), plot.plot->yAxis2);
    }
    EXPECT_EQ(legendLabels(plot.plot->legend), (QStringList{"Pixel 2", "Pixel 5", "Pixel 7", "Pixel 8"}));
    EXPECT_EQ(plot.plot->legend->borderPen().color(), QColor(83, 86, 90));
    EXPECT_EQ(plot.plot->legend->brush().color(), QColor(235, 237, 245));
    // The left view lists the primary curves and the right axis the secondary ones, so four pixels
    // give four entries on either side.
    EXPECT_EQ(plot.plot->main_view->items().size(), 4);
    EXPECT_EQ(plot.plot->right_axis->items().size(), 4);

    // A second run forgets the first one's curves.
    run(plot, {1}, true);
    EXPECT_EQ(plot.curves().size(), 1);
    // One pair is two plottables. Counting them in the plot itself shows that the eight curves of
    // the first run were removed there too, not just dropped from curves().
    EXPECT_EQ(plot.plot->plottableCount(), 2);
    EXPECT_EQ(legendLabels(plot.plot->legend), QStringList{"Pixel 1"});
    EXPECT_EQ(plot.curves().first().primary->pen().color().hue(), 0);
}

TEST(IVLPlot, HysteresisReturnLegRunsBackTowardsTheStart) {
    IVLPlot plot;
    plot.resetPlot({3}, true);
    plot.addCurve(QStringLiteral("3"));
    // The voltage rises to 1.5 and comes back, so 0.0, 0.5 and 1.0 occur twice. Sorting by voltage
    // would bring the two readings at 0.5 (1.0 and 0.5 in current) together and lose the loop.
    const QVector<double> sweep = {0.0, 0.5, 1.0, 1.5, 1.0, 0.5, 0.0};
    PixelRecord record = PlotTestData::record(sweep);
    // The return leg carries less current at the same voltage.
    record.at(QStringLiteral("Current")) = {0.0, 1.0, 4.0, 9.0, 3.0, 0.5, 0.0};
    plot.updatePlot(record);
    EXPECT_EQ(keysOf(plot.curves().first().primary), sweep);
    EXPECT_EQ(valuesOf(plot.curves().first().primary), record.at(QStringLiteral("Current")));
    EXPECT_EQ(keysOf(plot.curves().first().secondary), sweep);
}

TEST(IVLPlot, UpdatePlotRedrawsOnlyTheActivePair) {
    IVLPlot plot;
    plot.updatePlot(PlotTestData::record({1.0})); // before any reset: nothing to draw into
    plot.resetPlot({1, 2}, true);
    plot.updatePlot(PlotTestData::record({1.0})); // before the first curve
    plot.addCurve(QStringLiteral("1"));
    plot.updatePlot(PlotTestData::record({0.0, 1.0}));
    // A record replaces what the pair showed and is not appended: after two points and then three,
    // the pair holds three points, not five.
    plot.updatePlot(PlotTestData::record({0.0, 1.0, 2.0}));
    plot.addCurve(QStringLiteral("2"));
    // Pair 2 is now the active one, so this one-point record must leave the three points of pair 1
    // alone.
    plot.updatePlot(PlotTestData::record({0.0}, 5));
    EXPECT_EQ(keysOf(plot.curves().at(0).primary), (QVector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(valuesOf(plot.curves().at(0).secondary), (QVector<double>{0.0, 2.0, 4.0})); // Luminance = 2 * v
    EXPECT_EQ(keysOf(plot.curves().at(1).primary), (QVector<double>{0.0}));
}

TEST(IVLPlot, QuantityChangeRelabelsAndRedrawsFromResults) {
    IVLPlot plot;
    run(plot, {2, 5, 7}, true);
    // The spy is attached after the run, so its count covers just the quantity changes made below.
    QSignalSpy axisSpy(&plot, &IVLPlot::axis_signal);

    // On a box that isn't editable, setCurrentText selects a matching entry and otherwise does
    // nothing, so this also needs the quantity to be on offer.
    plot.left_box->setCurrentText(QStringLiteral("Power Efficiency"));
    EXPECT_EQ(axisSpy.count(), 1);
    EXPECT_EQ(plot.primaryQuantity(), QStringLiteral("Power Efficiency"));
    EXPECT_EQ(plot.plot->axisName(plot.plot->yAxis), QStringLiteral("Power Efficiency"));
    EXPECT_EQ(plot.plot->axisUnit(plot.plot->yAxis), QStringLiteral("lm/W"));
    // Curve data are untouched by the relabelling itself.
    EXPECT_EQ(valuesOf(plot.curves().at(0).primary), (QVector<double>{0.0, 1.0, 2.0}));

    // Here the change comes from the method and the box has to follow. A count of 2 rather than 3
    // shows that moving the box does not send the signal a second time.
    plot.updateRightAxis(QStringLiteral("White Count"));
    EXPECT_EQ(axisSpy.count(), 2);
    EXPECT_EQ(plot.right_box->currentText(), QStringLiteral("White Count"));

    // Results for pixels 2 and 7 only: pixel 5 keeps what it shows.
    ResultsByPixel results;
    results.insert(2, PlotTestData::record({0.0, 1.0, 2.0}, 10));
    results.insert(7, PlotTestData::record({0.0, 1.0, 2.0}, 100));
    plot.changePlottedData(results);
    EXPECT_EQ(valuesOf(plot.curves().at(0).primary), (QVector<double>{0.0, 60.0, 120.0}));  // PE = 6 * 10 * v
    EXPECT_EQ(valuesOf(plot.curves().at(0).secondary), (QVector<double>{0.0, 40.0, 80.0})); // WC = 4 * 10 * v
    // Pixel 5 ran second, at scale 2, so its Current is 2 * v. It has no entry in the results and
    // keeps those numbers although the axis now names another quantity.
    EXPECT_EQ(valuesOf(plot.curves().at(1).primary), (QVector<double>{0.0, 2.0, 4.0}));     // Current of run
    EXPECT_EQ(valuesOf(plot.curves().at(2).primary), (QVector<double>{0.0, 600.0, 1200.0}));
    // The match stops at the bracket because the unit behind it can gain an SI prefix from the
    // range, which now reaches 1200.
    EXPECT_TRUE(plot.plot->yAxis->label().startsWith(QStringLiteral("Power Efficiency (")));
}

TEST(IVLPlot, ShowAndHideEachAxis) {
    IVLPlot plot;
    plot.showHideLeft(true); // before the first reset: nothing happens
    plot.showHideRight(false);
    EXPECT_TRUE(plot.plot->main_view->items().isEmpty());

    run(plot, {1, 2, 3}, true);
    // Toggling the box is enough to hide the curves. They leave the view's item list and also turn
    // invisible, while the right axis keeps its three.
    plot.left_check->setChecked(false);
    EXPECT_TRUE(plot.plot->main_view->items().isEmpty());
    for (const auto& pair : plot.curves())
        EXPECT_FALSE(pair.primary->visible());
    EXPECT_EQ(plot.plot->right_axis->items().size(), 3);
    plot.left_check->setChecked(true);
    EXPECT_EQ(plot.plot->main_view->items().size(), 3);
    for (const auto& pair : plot.curves())
        EXPECT_TRUE(pair.primary->visible());
    plot.right_check->setChecked(false);
    EXPECT_TRUE(plot.plot->right_axis->items().isEmpty());
}

TEST(IVLPlot, RunWithoutLightLeavesTheRightAxisEmptyUntilShown) {
    IVLPlot plot;
    // Passing false for meas_light unchecks the right box and keeps the secondary curves off their
    // axis.
    run(plot, {4, 9}, false);
    EXPECT_FALSE(plot.right_check->isChecked());
    EXPECT_TRUE(plot.plot->right_axis->items().isEmpty());
    EXPECT_EQ(plot.plot->main_view->items().size(), 2);
    plot.right_check->setChecked(true);
    ASSERT_EQ(plot.plot->right_axis->items().size(), 2);
    // The hidden curves were filled during the run, so showing them needs no new data. Pixel 9 is
    // second, hence 2 * 2 * v.
    EXPECT_EQ(valuesOf(plot.curves().at(1).secondary), (QVector<double>{0.0, 4.0, 8.0}));
    // The next run with light checks it again.
    plot.right_check->setChecked(false);
    plot.resetPlot({4}, true);
    EXPECT_TRUE(plot.right_check->isChecked());
    EXPECT_TRUE(plot.left_check->isChecked());
}

TEST(IVLPlot, EnableUIKeepsResetViewUsable) {
    IVLPlot plot;
    plot.enableUI(false);
    EXPECT_FALSE(plot.left_check->isEnabled());
    EXPECT_FALSE(plot.right_check->isEnabled());
    EXPECT_FALSE(plot.left_box->isEnabled());
    EXPECT_FALSE(plot.right_box->isEnabled());
    EXPECT_TRUE(plot.reset_button->isEnabled());
    // The default argument enables the controls again.
    plot.enableUI();
    EXPECT_TRUE(plot.left_box->isEnabled());
    EXPECT_TRUE(plot.right_check->isEnabled());
}

TEST(IVLPlot, ResetViewShowsAllDataAfterZooming) {
    IVLPlot plot;
    plot.resize(800, 500);
    plot.show();
    run(plot, {1, 2}, true); // second pixel: current up to 4, luminance up to 8 at 2 V
    // Setting a range by hand, as a zoom does, switches automatic ranging off for that axis.
    plot.plot->xAxis->setRange(0.9, 1.1);
    plot.plot->yAxis->setRange(0.0, 0.1);
    plot.plot->yAxis2->setRange(5, 6);
    EXPECT_FALSE(plot.plot->autoRangeEnabled(plot.plot->yAxis));
    QTest::mouseClick(plot.reset_button, Qt::LeftButton);
    for (auto [axis, low, high] :
         {std::tuple{plot.plot->xAxis, 0.0, 2.0}, std::tuple{plot.plot->yAxis, 0.0, 4.0},
          std::tuple{plot.plot->yAxis2, 0.0, 8.0}}) {
        EXPECT_LE(axis->range().lower, low);
        EXPECT_GE(axis->range().upper, high);
        // The fit may add a margin of less than a fifth: for the left axis, 0 to 4 must fit in a
        // range shorter than 4.8.
        EXPECT_LT(axis->range().size(), 1.2 * (high - low)); // fitted, not merely wide
        EXPECT_TRUE(plot.plot->autoRangeEnabled(axis));
    }
    // Automatic ranging keeps following new data.
    plot.addCurve(QStringLiteral("3"));
    // Current reaches 10 * 3 = 30 at 3 V, beyond both fitted ranges, so the axes have to grow
    // without another click.
    plot.updatePlot(PlotTestData::record({0.0, 3.0}, 10));
    EXPECT_GE(plot.plot->yAxis->range().upper, 30.0);
    EXPECT_GE(plot.plot->xAxis->range().upper, 3.0);
}

TEST(IVLPlot, CurrentAxisTakesThePrefixItsRangeDemands) {
    IVLPlot plot;
    plot.resetPlot({1}, true);
    plot.addCurve(QStringLiteral("1"));
    PixelRecord record = PlotTestData::record({0.0, 1.0, 2.0});
    // The largest value picks the prefix: 1.2e-3 A reads in mA. The second record peaks at 4e-6 A
    // and must bring the label down to µA, so the prefix follows the range in both directions.
    record.at(QStringLiteral("Current")) = {0.0, 2e-4, 1.2e-3};
    plot.updatePlot(record);
    EXPECT_EQ(plot.plot->yAxis->label(), QStringLiteral("Current (mA)"));
    record.at(QStringLiteral("Current")) = {0.0, 2e-6, 4e-6};
    plot.updatePlot(record);
    EXPECT_EQ(plot.plot->yAxis->label(), QString::fromUtf8("Current (µA)"));
}
