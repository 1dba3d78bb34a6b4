/*
 * Plots two quantities of each pixel against elapsed hours, on a left and a right axis. The curves
 * are made once, in the constructor, and reused: resetPlot empties them and puts the pixels of the
 * new run into view, then updatePlot appends one point per curve for each cycle. Values pass
 * through drawnValue before they are stored, so a change of scale has to map the stored points
 * too. Pixels are numbered from 1 while the curve arrays start at 0, hence the range checks before
 * indexing.
 */
#include "plots/LifetimePlot.h"

#include "plots/CursorReadout.h"
#include "plots/LifetimeGraph.h"
#include "plots/PixelLegendItem.h"
#include "plots/PlotControls.h"
#include "plots/PlotMenu.h"
#include "util/ZelvanWidgets.h"

namespace {
// Guards the unchecked [pixel - 1] indexing: pixel 0 would otherwise reach index -1.
bool validPixel(int pixel) {
    return pixel >= 1 && pixel <= LifetimePlot::kPixels;
}
} // namespace

LifetimePlot::LifetimePlot(QWidget* parent) : QGroupBox(parent) {
    primary_ = QStringLiteral("Current");
    secondary_ = QStringLiteral("Luminance");
    plot = new DoubleYPlot(QStringLiteral("Elapsed Time"), QStringLiteral("Hours"), primary_,
                           PlotQuantities::unitOf(primary_), secondary_, PlotQuantities::unitOf(secondary_),
                           this);
    plot->setTimeAxis(plot->xAxis);
    setUpPixelLegend(plot);

    for (int pixel = 1; pixel <= kPixels; ++pixel) {
        // Hue 30 x (pixel - 1): colour k of 12 with k = pixel - 1.
        const QColor colour = curveColour(pixel - 1, kPixels);
        const QString name = QStringLiteral("Pixel %1").arg(pixel);
        auto* primary = new LifetimeGraph(plot->xAxis, plot->yAxis);
        primary->setName(name);
        primary->setPen(QPen(colour, 3, Qt::SolidLine));
        // Curves start hidden, since which pixels take part is known only when resetPlot gets its
        // list.
        primary->setVisible(false);
        auto* secondary = new LifetimeGraph(plot->xAxis, plot->yAxis2);
        secondary->setName(name);
        secondary->setPen(QPen(colour, 3, Qt::DashLine));
        secondary->setVisible(false);
        // The plot owns the graph, and the LifetimeCurve only points to it and manages its data.
        primary_curves_[pixel - 1] = std::make_unique<LifetimeCurve>(primary);
        secondary_curves_[pixel - 1] = std::make_unique<LifetimeCurve>(secondary);
    }

    const PlotControls controls = makePlotControls(this);
    reset_button = controls.reset_button;
    left_check = controls.left_check;
    right_check = controls.right_check;
    layOutPlotView(this, plot, controls);

    // Points already plotted take the new scale in place. Coming back from a logarithmic scale
    // they keep the magnitudes they were drawn with there.
    connect(plot, &DoubleYPlot::scale_signal, this, [this](QCPAxis* axis) {
        const bool logarithmic = plot->logarithmic(axis);
        auto& curves = axis == plot->yAxis ? primary_curves_ : secondary_curves_;
        for (const auto& curve : curves) {
            curve->mapValues([logarithmic](double v) { return DoubleYPlot::drawnValue(logarithmic, v); });
            // mapValues has just taken the bounds anew, so the plot must be given them again; the
            // old ones belong to the previous scale.
            plot->setBounds(curve->graph(), curve->bounds());
        }
    });
    plot_menu = new PlotMenu(plot, QStringLiteral("Lifetime"));
    new CursorReadout(plot,
                      [this](const QCPAbstractPlottable* curve, int index) { return readout(curve, index); });

    connect(reset_button, &QPushButton::clicked, this, &LifetimePlot::resetView);
    connect(left_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideLeft(state == Qt::Checked); });
    connect(right_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideRight(state == Qt::Checked); });
}

LifetimePlot::~LifetimePlot() = default;

// The pixel counts from 1. at() checks the index, so a pixel out of range throws instead of
// reading past the array.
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

// Finds the pixel by comparing the curve's address with both graphs of each pixel. A curve that is
// not one of them, or an index outside the stored points, gives an empty string. The values shown
// are the stored ones, already passed through drawnValue.
QString LifetimePlot::readout(const QCPAbstractPlottable* curve, int index) const {
    for (int pixel = 1; pixel <= kPixels; ++pixel) {
        if (curve != primaryCurve(pixel) && curve != secondaryCurve(pixel))
            continue;
        const auto* points = static_cast<const QCPGraph*>(curve)->data().data();
        if (index < 0 || index >= points->size())
            return QString();
        const double hours = points->at(index)->key;
        // Both curves of a pixel get their points at the same times.
        auto valueAt = [hours](const QCPGraph* graph) {
            const auto it = graph->data()->findBegin(hours, false);
            // The partner is looked up by time, not by index, because each curve merges its older
            // points by its own extremes. If one keeps the points at 1.0 and 1.3 h and the other
            // those at 1.1 and 1.2 h, a readout at 1.0 h finds no partner and gets NaN. The exact
            // comparison works because both keys come from the same number.
            return it != graph->data()->constEnd() && it->key == hours ? it->value : qQNaN();
        };
        return QStringLiteral("Pixel %1\n%2 h\n%3: %4\n%5: %6")
            .arg(
                QString::number(pixel), QString::number(hours, 'f', 3), primary_,
                CursorReadout::valueText(valueAt(primaryCurve(pixel)), PlotQuantities::unitOf(primary_)),
                secondary_,
                CursorReadout::valueText(valueAt(secondaryCurve(pixel)), PlotQuantities::unitOf(secondary_)));
    }
    return QString();
}

// Starts a new run: data, bounds, legend and end marks of the previous one all go before the new
// pixels are added.
void LifetimePlot::resetPlot(const QList<int>& pixel_list) {
    for (int i = 0; i < kPixels; ++i) {
        primary_curves_[i]->clear();
        secondary_curves_[i]->clear();
        plot->forgetBounds(primary_curves_[i]->graph());
        plot->forgetBounds(secondary_curves_[i]->graph());
    }
    plot->legend->clearItems();
    // clearItems has deleted the legend items, so the pointers kept here must go with them.
    legend_items_.clear();
    // removeItem deletes each tracer, so the map is emptied right after and no dangling pointer
    // stays behind.
    for (const auto& [pixel, marks] : end_marks_)
        for (QCPItemTracer* mark : marks)
            plot->removeItem(mark);
    end_marks_.clear();
    plot->main_view->clear();
    plot->right_axis->clear();

    // The list is kept unfiltered, which is why showHideLeft and showHideRight check each pixel
    // again.
    pixel_list_ = pixel_list;
    for (int pixel : pixel_list_) {
        if (!validPixel(pixel))
            continue;
        plot->main_view->addItem(primaryCurve(pixel));
        plot->right_axis->addItem(secondaryCurve(pixel));
        auto* item =
            new PixelLegendItem(plot->legend, primaryCurve(pixel), QStringLiteral("Pixel %1").arg(pixel));
        plot->legend->addItem(item);
        legend_items_[pixel] = item;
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
        // A quantity missing from the record is appended as NaN rather than skipped. The line
        // breaks there, and both curves still get a point at the same time.
        primary.append(hours, plot->drawnValue(plot->yAxis, record.value(primary_, qQNaN())));
        secondary.append(hours, plot->drawnValue(plot->yAxis2, record.value(secondary_, qQNaN())));
        plot->setBounds(primary.graph(), primary.bounds());
        plot->setBounds(secondary.graph(), secondary.bounds());
    }
    // Asked for once per cycle, after all pixels have their points.
    plot->requestAppend();
}

// Puts the reason into the pixel's legend label and, for a pixel switched out, a square on the
// last point of each of its curves. A pixel without a legend entry is not in the run and is
// ignored.
void LifetimePlot::markPixel(int pixel, const QString& reason, bool switched_out) {
    const auto item = legend_items_.find(pixel);
    if (item == legend_items_.end())
        return;
    item->second->setLabel(QStringLiteral("Pixel %1 (%2)").arg(pixel).arg(reason));
    // Marks are placed only once per run. A later call can still change the label, but the squares
    // stay where they were.
    if (switched_out && !end_marks_.count(pixel)) {
        QList<QCPItemTracer*>& marks = end_marks_[pixel];
        for (QCPGraph* curve : {primaryCurve(pixel), secondaryCurve(pixel)}) {
            if (curve->data()->isEmpty())
                continue;
            auto* mark = new QCPItemTracer(plot);
            mark->setGraph(curve);
            // The mark is tied to a key, not an index, so it holds its place when older points are
            // merged and the indices shift.
            mark->setGraphKey((curve->data()->constEnd() - 1)->key);
            mark->setStyle(QCPItemTracer::tsSquare);
            mark->setSize(11);
            mark->setPen(QPen(curve->pen().color(), 2));
            mark->setBrush(Qt::white);
            mark->setClipToAxisRect(true);
            marks << mark;
        }
    }
    plot->queueReplot();
}

QString LifetimePlot::legendLabel(int pixel) const {
    const auto item = legend_items_.find(pixel);
    return item == legend_items_.end() ? QString() : item->second->label();
}

// The list can be shorter than two, as markPixel places no mark on an empty curve.
QList<QCPItemTracer*> LifetimePlot::endMarks(int pixel) const {
    const auto marks = end_marks_.find(pixel);
    return marks == end_marks_.end() ? QList<QCPItemTracer*>() : marks->second;
}

void LifetimePlot::updateLeftAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis, name, PlotQuantities::unitOf(name));
    // updatePlot looks values up under this name, so the change takes effect with the next cycle.
    // Points already stored keep the values of the previous quantity until resetPlot clears them.
    primary_ = name;
    plot->queueReplot();
    emit axis_signal();
}

void LifetimePlot::updateRightAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis2, name, PlotQuantities::unitOf(name));
    secondary_ = name;
    plot->queueReplot();
    emit axis_signal();
}

// Only takes the curves out of the view or puts them back. Their data stays and keeps growing
// while hidden, so showing them again needs no refill.
void LifetimePlot::showHideLeft(bool show) {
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

// resetPlot ends with this call too, so a new run starts with automatic ranges even if the view
// was zoomed before.
void LifetimePlot::resetView() {
    plot->enableAutoRange();
    plot->queueReplot();
}

void LifetimePlot::enableUI(bool enabled) {
    // The controls stay usable during a run: nothing to change.
    Q_UNUSED(enabled);
}
