// Where both plot views put "Reset View" and the axis check boxes: beside the plot, whole, at
// every size, however wide the right axis grows during a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

#include "PlotTestData.h"
#include "plots/IVLPlot.h"
#include "plots/LifetimePlot.h"
#include "util/ZelvanWidgets.h"

namespace {

// Values of many digits and both signs, so that the right axis' tick labels are at their widest.
constexpr double kWide = -123456.789;

void fill(IVLPlot& view) {
    const QList<int> pixels{1, 2, 3, 4};
    view.resetPlot(pixels, true);
    for (int i = 0; i < pixels.size(); ++i) {
        view.addCurve(QString::number(pixels.at(i)));
        view.updatePlot(PlotTestData::record({0.0, 2.0, 4.0, 6.0}, kWide * (i + 1)));
    }
}

void fill(LifetimePlot& view) {
    view.resetPlot({1, 2});
    view.updateRightAxis(QStringLiteral("Luminance"));
    for (int cycle = 0; cycle < 10; ++cycle) {
        CycleRecord record;
        for (int pixel : {1, 2})
            record.insert(pixel, PlotTestData::lifetimePoint(cycle * 3600.0, 0.002 * pixel, kWide * cycle));
        view.updatePlot(record);
    }
}

template <typename View> void expectControlsBesideThePlot(View& view, QSize size) {
    view.resize(size);
    view.show();
    fill(view);
    QApplication::processEvents();
    view.plot->replot();
    QApplication::processEvents();

    const QRect plotArea(view.plot->mapTo(&view, QPoint(0, 0)), view.plot->size());
    const QList<QWidget*> controls{view.reset_button, view.left_check, view.right_check};
    for (QWidget* control : controls) {
        const QString name = control->property("text").toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(control->isVisible());
        EXPECT_FALSE(plotArea.intersects(control->geometry()));
        EXPECT_TRUE(view.contentsRect().contains(control->geometry()));
        // Whole: a box narrower than it asks for cuts its text ("Show Secondary Axi").
        EXPECT_GE(control->width(), control->minimumSizeHint().width());
    }
    EXPECT_LT(view.reset_button->geometry().right(), view.left_check->geometry().left());
    EXPECT_LT(view.left_check->geometry().right(), view.right_check->geometry().left());
}

struct SizeCase {
    const char* name;
    QSize size;
};

class PlotControlsPlace : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PlotControlsPlace, IVLViewKeepsThemBesideThePlot) {
    IVLPlot view;
    expectControlsBesideThePlot(view, GetParam().size);
}

TEST_P(PlotControlsPlace, LifetimeViewKeepsThemBesideThePlot) {
    LifetimePlot view;
    expectControlsBesideThePlot(view, GetParam().size);
}

// Smaller than the controls' row (the layout keeps the view at least that wide), a tab's plot at
// the window's minimum size, and a large screen.
INSTANTIATE_TEST_SUITE_P(Sizes, PlotControlsPlace,
                         ::testing::Values(SizeCase{"tiny", QSize(200, 150)},
                                           SizeCase{"minimum", QSize(900, 560)},
                                           SizeCase{"large", QSize(2400, 1300)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
