/*
 * Shows sweep results as two curves per pixel over voltage, a solid one on the left axis and a
 * dashed one on the right, with the quantity of each axis chosen in its own box. A run starts with
 * resetPlot; then each pixel gets addCurve, followed by updatePlot with its growing record, and
 * index_ marks the pair being filled. Choosing another quantity relabels the axis and emits
 * axis_signal, while the curves are refilled through changePlottedData or the next updatePlot.
 */
#include "views/IVLPlot.h"

#include <utility>

#include <QGridLayout>

#include "util/ZelvanWidgets.h"
#include "views/IVLCurve.h"
#include "views/PixelLegendItem.h"
#include "views/PlotControls.h"

IVLPlot::IVLPlot(QWidget* parent) : QGroupBox(parent) {
    primary_ = QStringLiteral("Current");
    secondary_ = QStringLiteral("Luminance");
    plot = new DoubleYPlot(QStringLiteral("Voltage"), QStringLiteral("V"), primary_,
                           PlotQuantities::unitOf(primary_), secondary_, PlotQuantities::unitOf(secondary_),
                           this);
    setUpPixelLegend(plot);

    left_box = new QComboBox(this);
    left_box->addItems(PlotQuantities::names());
    left_box->setCurrentText(primary_);
    right_box = new QComboBox(this);
    right_box->addItems(PlotQuantities::names());
    right_box->setCurrentText(secondary_);
    // The boxes have no label beside them; screen readers name a combo box after its current
    // text where it has one, so the description says which axis a box chooses for.
    for (auto [box, axis] : {std::pair{left_box, QStringLiteral("Primary Axis Units")},
                             std::pair{right_box, QStringLiteral("Secondary Axis Units")}}) {
        box->setAccessibleName(axis);
        box->setAccessibleDescription(axis);
    }

    const PlotControls overlay = makePlotControls(this);
    reset_button = overlay.reset_button;
    left_check = overlay.left_check;
    right_check = overlay.right_check;
    QGridLayout* controls = overlay.layout;

    auto* layout = new QGridLayout(this);
    // Plot, boxes and controls share cell (0, 0), so the inputs float over the plot's corners
    // instead of taking space from it.
    layout->addWidget(plot, 0, 0);
    layout->addWidget(left_box, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    layout->addWidget(right_box, 0, 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(controls, 0, 0, Qt::AlignTop | Qt::AlignRight);

    connect(reset_button, &QPushButton::clicked, this, &IVLPlot::resetView);
    // Connected after the boxes have their first text, so construction itself does not run the
    // axis slots or emit axis_signal.
    connect(left_box, &QComboBox::currentTextChanged, this, &IVLPlot::updateLeftAxis);
    connect(right_box, &QComboBox::currentTextChanged, this, &IVLPlot::updateRightAxis);
    connect(left_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideLeft(state == Qt::Checked); });
    connect(right_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideRight(state == Qt::Checked); });
}

void IVLPlot::resetPlot(const QList<int>& pixel_list, bool meas_light) {
    // The views and the legend let go of the curves first, because removePlottable deletes them.
    plot->main_view->clear();
    plot->right_axis->clear();
    plot->legend->clearItems();
    plot->legend->setVisible(false);
    for (const CurvePair& pair : curves_) {
        // Bounds are keyed by the curve's address, so they go before the curve does; a later curve
        // at the same address would otherwise inherit them.
        plot->forgetBounds(pair.primary);
        plot->forgetBounds(pair.secondary);
        plot->removePlottable(pair.primary);
        plot->removePlottable(pair.secondary);
    }
    curves_.clear();

    // A box that changes state calls its show/hide slot at once. With curves_ already empty, that
    // slot has no deleted curve to add back.
    left_check->setChecked(true);
    right_check->setChecked(meas_light);

    meas_light_ = meas_light;
    pixel_total_ = pixel_list.size();
    // With -1, updatePlot ignores records until addCurve has announced a pixel.
    index_ = -1;
    resetView();
}

void IVLPlot::addCurve(const QString& pixel_str) {
    const int k = ++index_;
    const QColor colour = curveColour(k, pixel_total_);
    QPen solid(colour, 2.5, Qt::SolidLine);
    QPen dashed(colour, 2.5, Qt::DashLine);

    CurvePair pair;
    pair.pixel_str = pixel_str;
    pair.primary = new IVLCurve(plot->xAxis, plot->yAxis);
    pair.primary->setName(QStringLiteral("Pixel %1 Left").arg(pixel_str));
    pair.primary->setPen(solid);
    pair.primary->setVisible(false);
    pair.secondary = new IVLCurve(plot->xAxis, plot->yAxis2);
    pair.secondary->setName(QStringLiteral("Pixel %1 Right").arg(pixel_str));
    pair.secondary->setPen(dashed);
    pair.secondary->setVisible(false);
    curves_.append(pair);

    plot->main_view->addItem(pair.primary);
    // Without a light measurement the right curve is still created and filled, just not put in the
    // right view; ticking right_check later adds it.
    if (meas_light_)
        plot->right_axis->addItem(pair.secondary);

    plot->legend->addItem(
        new PixelLegendItem(plot->legend, pair.primary, QStringLiteral("Pixel %1").arg(pixel_str)));
    plot->legend->setVisible(true);
    plot->requestReplot();
}

// Returns whether the points were only appended. The curve must be one of the IVLCurve objects
// made in addCurve, since the cast is unchecked.
bool IVLPlot::setCurveData(QCPCurve* curve, const PixelRecord& record, const QString& quantity) {
    auto* envelope = static_cast<IVLCurve*>(curve);
    const QVector<double> voltage = record.value(QStringLiteral("voltage"));
    const QVector<double> values = record.value(quantity);
    // The shorter list decides: 5 voltages with 4 values give 4 points for the bounds.
    const int count = std::min(voltage.size(), values.size());
    // A sweep's record grows by a point at a time: then only the new points are added (and
    // drawn); any other change replaces the curve's points.
    const bool appended = envelope->extendedBy(voltage, values);
    // Appending keeps the old bounds and includes just the new points: with 10 points in the curve
    // and 12 in the record, the loop visits 10 and 11. It has to run before appendPoints, while
    // pointCount still tells where the new points start.
    DataBounds bounds = appended ? plot->bounds(curve) : DataBounds();
    for (int i = appended ? envelope->pointCount() : 0; i < count; ++i)
        bounds.include(voltage.at(i), values.at(i));
    if (appended)
        envelope->appendPoints(voltage, values);
    else
        envelope->replaceData(voltage, values);
    plot->setBounds(curve, bounds);
    return appended;
}

void IVLPlot::updatePlot(const PixelRecord& record) {
    if (index_ < 0 || index_ >= curves_.size())
        return; // no pixel announced since the last reset
    const CurvePair& pair = curves_.at(index_);
    const bool primaryAppended = setCurveData(pair.primary, record, primary_);
    const bool secondaryAppended = setCurveData(pair.secondary, record, secondary_);
    // Drawing only the new points is enough when both curves were extended; if either was
    // replaced, its old line has to go, so the whole plot is redrawn.
    if (primaryAppended && secondaryAppended)
        plot->requestAppend();
    else
        plot->requestReplot();
}

// Matches curves to results by pixel number, not by position. A curve whose label is not a number,
// or whose pixel has no result, keeps its points.
void IVLPlot::changePlottedData(const ResultsByPixel& results) {
    for (const CurvePair& pair : curves_) {
        bool ok = false;
        const int pixel = pair.pixel_str.toInt(&ok);
        if (!ok || !results.contains(pixel))
            continue;
        const PixelRecord& record = results.at(pixel);
        setCurveData(pair.primary, record, primary_);
        setCurveData(pair.secondary, record, secondary_);
    }
    plot->requestReplot();
}

void IVLPlot::updateLeftAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis, name, PlotQuantities::unitOf(name));
    // Set before axis_signal is emitted, so a receiver that calls changePlottedData at once gets
    // the new quantity.
    primary_ = name;
    if (left_box->currentText() != name) {
        // Reached when the call did not come from the box. Unblocked, setCurrentText would enter
        // this slot again and emit axis_signal twice.
        const QSignalBlocker blocker(left_box);
        left_box->setCurrentText(name);
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
    emit axis_signal();
}

void IVLPlot::updateRightAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis2, name, PlotQuantities::unitOf(name));
    secondary_ = name;
    if (right_box->currentText() != name) {
        const QSignalBlocker blocker(right_box);
        right_box->setCurrentText(name);
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
    emit axis_signal();
}

// Auto-ranging counts only curves that are in a view, so hiding this side also removes its
// voltages from the x range, unless the user has set that range by hand.
void IVLPlot::showHideLeft(bool show) {
    if (show) {
        for (const CurvePair& pair : curves_)
            plot->main_view->addItem(pair.primary);
    } else {
        plot->main_view->clear();
    }
    plot->requestReplot();
}

void IVLPlot::showHideRight(bool show) {
    if (show) {
        for (const CurvePair& pair : curves_)
            plot->right_axis->addItem(pair.secondary);
    } else {
        plot->right_axis->clear();
    }
    plot->requestReplot();
}

void IVLPlot::resetView() {
    // Turns auto-ranging back on for all three axes and applies it immediately, which leaves only
    // the repaint to queue.
    plot->enableAutoRange();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// reset_button is left out, so the view can still be reset while the other inputs are locked.
void IVLPlot::enableUI(bool enabled) {
    left_check->setEnabled(enabled);
    right_check->setEnabled(enabled);
    left_box->setEnabled(enabled);
    right_box->setEnabled(enabled);
}
