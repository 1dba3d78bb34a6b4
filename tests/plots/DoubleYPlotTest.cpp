/*
 * Drives the two-axis plot widget as a window would and reads back labels, colours, ticks, pixel
 * geometry, repaint counts and ranges. Tests that need laid-out axes or tick vectors go through
 * show(), which forces a replot at a known size; tests of labels and colours read them straight
 * after the setter. The default colours are static state shared by the plots in the process, so
 * the test that changes them sets a closing pair before it ends. The paint test counts afterReplot
 * signals and so depends on the order of hiding, showing and running the event loop.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "plots/DoubleYPlot.h"
#include "plots/SIAxisTicker.h"

namespace {

// The immediate replot lays out the axes and fills the tick vectors before the caller reads them,
// without waiting for the event loop.
void show(DoubleYPlot& plot, QSize size) {
    plot.resize(size);
    plot.show();
    plot.replot(QCustomPlot::rpImmediateRefresh);
}

} // namespace

TEST(DoubleYPlot, BuildsTheAxesAsAFrameWithTwoYAxes) {
    DoubleYPlot plot(QStringLiteral("Voltage"), QStringLiteral("V"), QStringLiteral("Current"),
                     QStringLiteral("A"), QStringLiteral("Luminance"), QStringLiteral("cd/m<sup>2</sup>"));
    // Qt then leaves a right click to the parent widget.
    EXPECT_EQ(plot.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(plot.xAxis->label(), QStringLiteral("Voltage (V)"));
    // The markup given to the constructor reaches the label as a real superscript character.
    EXPECT_EQ(plot.yAxis2->label(), QString::fromUtf8("Luminance (cd/m²)"));
    EXPECT_EQ(plot.xAxis->labelFont().pointSize(), 14);
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2}) {
        EXPECT_EQ(axis->tickLabelFont().pointSize(), 12);
        EXPECT_EQ(axis->tickLabelPadding(), 5);
        EXPECT_TRUE(axis->visible());
        EXPECT_TRUE(axis->tickLabels());
    }
    // The top axis closes the frame: it shows ticks but no numbers.
    EXPECT_TRUE(plot.xAxis2->visible());
    EXPECT_FALSE(plot.xAxis2->tickLabels());
    EXPECT_TRUE(plot.xAxis2->ticks());
    EXPECT_FALSE(plot.yAxis2->grid()->visible());
    // The tolerance absorbs the rounding of alpha to the colour's integer channel.
    EXPECT_NEAR(plot.yAxis->grid()->pen().color().alphaF(), 0.3, 0.01);
    EXPECT_NEAR(plot.xAxis->grid()->pen().color().alphaF(), 0.3, 0.01);
    EXPECT_EQ(plot.right_axis->keyAxis(), plot.xAxis);
    EXPECT_EQ(plot.right_axis->valueAxis(), plot.yAxis2);
    EXPECT_EQ(plot.main_view->valueAxis(), plot.yAxis);
}

// Colours are taken when a plot is built: a change of defaults reaches neither a plot that exists
// already nor, once built, the one made under it.
TEST(DoubleYPlot, DefaultsColourEveryPlotBuiltAfterwards) {
    DoubleYPlot before;
    EXPECT_EQ(before.xAxis->basePen().color(), QColor(0x15, 0x16, 0x17));
    EXPECT_EQ(before.yAxis->tickLabelColor(), QColor(0x15, 0x16, 0x17));
    DoubleYPlot::setPlotDefaults(QColor(Qt::black), QColor(Qt::yellow));
    DoubleYPlot after;
    // The defaults outlive this test, so without this line plots built by later tests in the same
    // process would come out yellow on black.
    DoubleYPlot::setPlotDefaults(QColor(Qt::white), QColor(0x15, 0x16, 0x17));
    EXPECT_EQ(after.backgroundColour(), QColor(Qt::black));
    EXPECT_EQ(before.backgroundColour(), QColor(Qt::white));
    EXPECT_EQ(after.yAxis2->labelColor(), QColor(Qt::yellow));
    EXPECT_EQ(before.yAxis2->labelColor(), QColor(0x15, 0x16, 0x17));
}

// Each prefix starts at its exact power of a thousand: an upper limit of 0.001 still reads in mA,
// while 0.0009 already reads in µA. An empty unit drops both the brackets and the prefix, although
// 0.5 with a unit would read in milli.
TEST(DoubleYPlot, UnitPrefixFollowsTheVisibleRange) {
    struct Case {
        double lower, upper;
        const char* unit;
        const char* label;
    };
    const Case cases[] = {
        {0, 0.0015, "A", "Current (mA)"},
        {0, 0.0009, "A", "Current (µA)"},
        {0, 2.0, "A", "Current (A)"},
        {-0.002, 0.001, "A", "Current (mA)"},
        {0, 3e-9, "A", "Current (nA)"},
        {0, 4e-12, "A", "Current (pA)"},
        {0, 1500, "count", "Current (kcount)"},
        {0, 2.5e6, "lx", "Current (Mlx)"},
        {0, 0.5, "cd/m<sup>2</sup>", "Current (mcd/m²)"},
        {0, 0.001, "A", "Current (mA)"},
        {0, 0.5, "", "Current"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DoubleYPlot plot;
        plot.setAxisLabel(plot.yAxis, QStringLiteral("Current"), QString::fromUtf8(c.unit));
        // No replot follows, so the label has to change within setRange itself.
        plot.yAxis->setRange(c.lower, c.upper);
        EXPECT_EQ(plot.yAxis->label(), QString::fromUtf8(c.label));
    }
}

TEST(DoubleYPlot, TickValuesAreScaledToThePrefix) {
    // With 0 to 0.002 on the axis the unit becomes mA, and the tick at 0.001 has to read "1". Only
    // the text is scaled, not the tick position.
    DoubleYPlot plot(QString(), QString(), QStringLiteral("Current"), QStringLiteral("A"));
    plot.yAxis->setRange(0, 0.002);
    show(plot, QSize(600, 400));
    const QVector<QString> labels = plot.yAxis->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.contains(QStringLiteral("1")));
    EXPECT_TRUE(labels.contains(QStringLiteral("2")));
    EXPECT_FALSE(labels.contains(QStringLiteral("0.001")));
    // The ticks stay where the data are: 1 mA is drawn at 0.001.
    EXPECT_TRUE(plot.yAxis->tickVector().contains(0.001));

    plot.yAxis->setRange(0, 4e-6);
    // The label follows the range at once, but tick vectors are worked out in a replot. The tick
    // at 2e-6 then reads "2".
    plot.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(plot.yAxis->label(), QString::fromUtf8("Current (µA)"));
    EXPECT_TRUE(plot.yAxis->tickVectorLabels().contains(QStringLiteral("2")));
}

TEST(DoubleYPlot, SecondViewCoversTheMainViewAfterResizes) {
    DoubleYPlot plot(QStringLiteral("Voltage"), QStringLiteral("V"), QStringLiteral("Current"),
                     QStringLiteral("A"), QStringLiteral("Luminance"), QStringLiteral("cd/m<sup>2</sup>"));
    // The sizes shrink and then widen, so geometry kept from an earlier layout would not match the
    // new axis rect.
    for (QSize size : {QSize(800, 600), QSize(420, 300), QSize(1300, 500)}) {
        SCOPED_TRACE(size.width());
        show(plot, size);
        const QRect area = plot.axisRect()->rect();
        EXPECT_EQ(plot.main_view->geometry(), area);
        EXPECT_EQ(plot.right_axis->geometry(), area);
        // The right axis spans exactly the main view's height.
        EXPECT_DOUBLE_EQ(plot.yAxis2->coordToPixel(plot.yAxis2->range().lower),
                         plot.yAxis->coordToPixel(plot.yAxis->range().lower));
        EXPECT_DOUBLE_EQ(plot.yAxis2->coordToPixel(plot.yAxis2->range().upper),
                         plot.yAxis->coordToPixel(plot.yAxis->range().upper));
        EXPECT_EQ(plot.yAxis2->axisRect(), plot.yAxis->axisRect());
    }
}

// Laying out a window resizes its plots several times, and a plot in a hidden tab is asked to
// replot as data arrive: neither draws until the plot is painted, and then it draws once, at the
// size it is shown at.
TEST(DoubleYPlot, DrawsAtItsFirstPaintOnlyAndOnceAfterResizes) {
    QWidget tab;
    auto* plot = new DoubleYPlot(QStringLiteral("Time"), QStringLiteral("s"), QStringLiteral("Current"),
                                 QStringLiteral("A"), QString(), QString(), &tab);
    // afterReplot is emitted once at the end of a replot, so the count is the number of real
    // drawings.
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    for (QSize size : {QSize(300, 200), QSize(640, 480), QSize(900, 600)}) {
        plot->resize(size);
        plot->requestReplot();
        QCoreApplication::processEvents();
    }
    // Three resizes and three requests have gone by, yet nothing was drawn because the tab is
    // still hidden.
    EXPECT_EQ(replots.count(), 0);

    tab.resize(900, 600);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    // The layout has to match the last size given while hidden, not the first.
    EXPECT_EQ(plot->viewport(), plot->rect());

    // Shown, a resize draws again at the next paint, at the new size.
    plot->resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 2);
    // A forced replot that changes no pixel shows that the picture drawn at the paint was already
    // complete for the new size.
    const QImage shown = plot->grab().toImage();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(plot->grab().toImage(), shown);
}

TEST(DoubleYPlot, MouseDragMovesSharedXAndBothYAxesAndStopsAutoRanging) {
    DoubleYPlot plot;
    show(plot, QSize(800, 600));
    plot.enableAutoRange();
    plot.xAxis->setRange(0, 10);
    // Ranging is switched on again after setRange, so the drag starts from a known x range with
    // automatic ranging active.
    plot.enableAutoRange(); // no data: ranges stay, automatic ranging is on
    ASSERT_TRUE(plot.autoRangeEnabled(plot.xAxis));
    const QCPRange x = plot.xAxis->range();
    const QCPRange y2 = plot.yAxis2->range();

    const QPoint from = plot.axisRect()->rect().center();
    const QPoint to = from + QPoint(-100, 50);
    QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, from);
    // The move is built by hand so that it carries the held left button, which marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, to);

    // Dragging the content 100 pixels left brings larger x values into view, and 50 pixels down
    // brings larger y values, so the lower limits rise.
    EXPECT_GT(plot.xAxis->range().lower, x.lower);
    EXPECT_GT(plot.yAxis2->range().lower, y2.lower);
    // The top frame follows the bottom axis.
    EXPECT_EQ(plot.xAxis2->range().lower, plot.xAxis->range().lower);
    EXPECT_FALSE(plot.autoRangeEnabled(plot.xAxis));
    EXPECT_FALSE(plot.autoRangeEnabled(plot.yAxis));
    EXPECT_FALSE(plot.autoRangeEnabled(plot.yAxis2));

    // Wheel zoom narrows the shared x range.
    const double width = plot.xAxis->range().size();
    // An angle delta of 120 is one notch of an ordinary wheel, turned away from the user.
    QWheelEvent wheel(QPointF(from), plot.mapToGlobal(from), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &wheel);
    EXPECT_LT(plot.xAxis->range().size(), width);
    EXPECT_DOUBLE_EQ(plot.xAxis2->range().size(), plot.xAxis->range().size());
}

// Superscript and subscript tags become Unicode characters, the minus sign included; other tags
// are dropped, entities are decoded, and plain text passes unchanged.
TEST(DoubleYPlot, PlainUnitText) {
    EXPECT_EQ(plainUnitText(QStringLiteral("cd/m<sup>2</sup>")), QString::fromUtf8("cd/m²"));
    EXPECT_EQ(plainUnitText(QStringLiteral("m<sup>-1</sup>")), QString::fromUtf8("m⁻¹"));
    EXPECT_EQ(plainUnitText(QStringLiteral("CO<sub>2</sub>")), QString::fromUtf8("CO₂"));
    EXPECT_EQ(plainUnitText(QStringLiteral("<b>lm</b>/W &amp; more")), QStringLiteral("lm/W & more"));
    EXPECT_EQ(plainUnitText(QStringLiteral("Hours")), QStringLiteral("Hours"));
}
