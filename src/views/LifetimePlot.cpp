/*
 * Plots two quantities per pixel against elapsed hours, a solid curve on the left axis and a
 * dashed one of the same colour on the right. The curves are created once, in the constructor;
 * resetPlot empties them and attaches those of the selected pixels, and updatePlot then appends a
 * point per pixel for each cycle. The remembered pixel list ties these together, since the show
 * and hide switches rebuild their side of the plot from it. Pixels count from 1, the curve arrays
 * from 0.
 */
#include "views/LifetimePlot.h"

#include <QGridLayout>

#include "util/ZelvanWidgets.h"
#include "views/LifetimeGraph.h"
#include "views/PixelLegendItem.h"
#include "views/PlotControls.h"

namespace {
bool validPixel(int pixel) {
    return pixel >= 1 && pixel <= LifetimePlot::kPixels;
}
} // namespace

LifetimePlot::LifetimePlot(QWidget* parent) : QGroupBox(parent) {
    // Set before the plot is built, because its axis labels and units come from these names.
    primary_ = QStringLiteral("Current");
    secondary_ = QStringLiteral("Luminance");
    plot = new DoubleYPlot(QStringLiteral("Elapsed Time"), QStringLiteral("Hours"), primary_,
                           PlotQuantities::unitOf(primary_), secondary_, PlotQuantities::unitOf(secondary_),
                           this);
    setUpPixelLegend(plot);

    for (int pixel = 1; pixel <= kPixels; ++pixel) {
        // Hue 30 x (pixel - 1): colour k of 12 with k = pixel - 1.
        const QColor colour = curveColour(pixel - 1, kPixels);
        const QString name = QStringLiteral("Pixel %1").arg(pixel);
        auto* primary = new LifetimeGraph(plot->xAxis, plot->yAxis);
        primary->setName(name);
        primary->setPen(QPen(colour, 3, Qt::SolidLine));
        primary->setVisible(false);
        auto* secondary = new LifetimeGraph(plot->xAxis, plot->yAxis2);
        secondary->setName(name);
        secondary->setPen(QPen(colour, 3, Qt::DashLine));
        secondary->setVisible(false);
        // The QCustomPlot owning the axes also owns the graph; the curve object wraps it to manage
        // its data.
        primary_curves_[pixel - 1] = std::make_unique<LifetimeCurve>(primary);
        secondary_curves_[pixel - 1] = std::make_unique<LifetimeCurve>(secondary);
    }

    const PlotControls overlay = makePlotControls(this);
    reset_button = overlay.reset_button;
    left_check = overlay.left_check;
    right_check = overlay.right_check;
    QGridLayout* controls = overlay.layout;

    auto* layout = new QGridLayout(this);
    // Plot and controls share one grid cell, so the controls lie over the plot's top right corner.
    layout->addWidget(plot, 0, 0);
    layout->addLayout(controls, 0, 0, Qt::AlignTop | Qt::AlignRight);

    connect(reset_button, &QPushButton::clicked, this, &LifetimePlot::resetView);
    connect(left_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideLeft(state == Qt::Checked); });
    connect(right_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideRight(state == Qt::Checked); });
}

LifetimePlot::~LifetimePlot() = default;

QCPGraph* LifetimePlot::primaryCurve(int pixel) const {
    return primary_curves_.at(pixel - 1)->graph();
}
QCPGraph* LifetimePlot::secondaryCurve(int pixel) const {
    return secondary_curves_.at(pixel - 1)->graph();
}
const LifetimeCurve& LifetimePlot::primaryData(int pixel) const {
    return *primary_curves_.at(pixel - 1);
}
const LifetimeCurve& LifetimePlot::secondaryData(int pixel) const {
    return *secondary_curves_.at(pixel - 1);
}

void LifetimePlot::resetPlot(const QList<int>& pixel_list) {
    // All pixels are emptied, not just the new selection, so nothing of an earlier run remains in
    // a curve that is selected later.
    for (int i = 0; i < kPixels; ++i) {
        primary_curves_[i]->clear();
        secondary_curves_[i]->clear();
        plot->forgetBounds(primary_curves_[i]->graph());
        plot->forgetBounds(secondary_curves_[i]->graph());
    }
    plot->legend->clearItems();
    plot->main_view->clear();
    plot->right_axis->clear();

    // Kept for showHideLeft and showHideRight, which attach the same pixels again.
    pixel_list_ = pixel_list;
    for (int pixel : pixel_list_) {
        if (!validPixel(pixel))
            continue;
        plot->main_view->addItem(primaryCurve(pixel));
        plot->right_axis->addItem(secondaryCurve(pixel));
        // One legend entry per pixel, made from the primary curve, stands for both of its curves.
        plot->legend->addItem(
            new PixelLegendItem(plot->legend, primaryCurve(pixel), QStringLiteral("Pixel %1").arg(pixel)));
    }
    plot->legend->setVisible(plot->legend->itemCount() > 0);
    resetView();
}

void LifetimePlot::updatePlot(const CycleRecord& cycle) {
    for (const auto& [pixel, record] : cycle) {
        if (!validPixel(pixel))
            continue;
        // Records carry seconds and the axis shows hours: 5400 becomes 1.5.
        const double hours = record.value(QStringLiteral("time")) / 3600.0;
        LifetimeCurve& primary = *primary_curves_[pixel - 1];
        LifetimeCurve& secondary = *secondary_curves_[pixel - 1];
        // A quantity the record lacks becomes NaN, which leaves a gap in the line where 0 would
        // draw a false dip.
        primary.append(hours, record.value(primary_, qQNaN()));
        secondary.append(hours, record.value(secondary_, qQNaN()));
        // Passed on after the appends, because appending is what widens a curve's bounds.
        plot->setBounds(primary.graph(), primary.bounds());
        plot->setBounds(secondary.graph(), secondary.bounds());
    }
    // Asked for once per cycle, after the last pixel, rather than once per point.
    plot->requestAppend();
}

void LifetimePlot::updateLeftAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis, name, PlotQuantities::unitOf(name));
    // From here on updatePlot reads this quantity from each record. Points already in the curves
    // are not converted.
    primary_ = name;
    plot->replot(QCustomPlot::rpQueuedReplot);
    emit axis_signal();
}

void LifetimePlot::updateRightAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis2, name, PlotQuantities::unitOf(name));
    secondary_ = name;
    plot->replot(QCustomPlot::rpQueuedReplot);
    emit axis_signal();
}

void LifetimePlot::showHideLeft(bool show) {
    // Emptied in both cases, so showing a side twice does not add its curves twice. The curves
    // keep their data while hidden, and updatePlot goes on filling them.
    plot->main_view->clear();
    if (show) {
        for (int pixel : pixel_list_)
            if (validPixel(pixel))
                plot->main_view->addItem(primaryCurve(pixel));
    }
    plot->requestReplot();
}

void LifetimePlot::showHideRight(bool show) {
    plot->right_axis->clear();
    if (show) {
        for (int pixel : pixel_list_)
            if (validPixel(pixel))
                plot->right_axis->addItem(secondaryCurve(pixel));
    }
    plot->requestReplot();
}

void LifetimePlot::resetView() {
    plot->enableAutoRange();
    // A queued replot waits for the event loop, so several requests in a row are drawn together.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void LifetimePlot::enableUI(bool enabled) {
    // The controls stay usable during a run: nothing to change.
    Q_UNUSED(enabled);
}
