/*
 * Shows two chosen quantities against voltage for a series of pixels, one pair of curves per
 * pixel: solid on the left axis, dashed on the right. A run starts with resetPlot, then addCurve
 * opens each pixel's pair and updatePlot feeds the latest pair with its record as that grows. Data
 * pass through setPairData, which keeps the record and fills both curves from it. The kept records
 * serve to refill the curves when an axis changes scale, and to let the cursor readout give
 * measured values rather than drawn ones.
 */
#include "plots/IVLPlot.h"

#include <cmath>
#include <utility>

#include "plots/CursorReadout.h"
#include "plots/IVLCurve.h"
#include "plots/PixelLegendItem.h"
#include "plots/PlotControls.h"
#include "plots/PlotMenu.h"
#include "util/ZelvanWidgets.h"

IVLPlot::IVLPlot(QWidget* parent) : QGroupBox(parent) {
    // Set before the plot and the boxes are built, since both take their first quantities from
    // these two.
    primary_ = QStringLiteral("Current");
    secondary_ = QStringLiteral("Luminance");
    plot = new DoubleYPlot(QStringLiteral("Voltage"), QStringLiteral("V"), primary_,
                           PlotQuantities::unitOf(primary_), secondary_, PlotQuantities::unitOf(secondary_),
                           this);
    setUpPixelLegend(plot);

    const QuantityBoxes boxes = makeQuantityBoxes(this, primary_, secondary_);
    left_box = boxes.left;
    right_box = boxes.right;
    const PlotControls controls = makePlotControls(this);
    reset_button = controls.reset_button;
    left_check = controls.left_check;
    right_check = controls.right_check;
    layOutPlotView(this, plot, controls, &boxes);

    // A y axis that changes scale draws every pair again from what was measured.
    connect(plot, &DoubleYPlot::scale_signal, this, [this] {
        for (int i = 0; i < curves_.size(); ++i)
            setPairData(i, records_.value(i));
    });
    plot_menu = new PlotMenu(plot, QStringLiteral("IVL"));
    new CursorReadout(plot,
                      [this](const QCPAbstractPlottable* curve, int index) { return readout(curve, index); });

    // Connected only now that the boxes are built, so that nothing set while building them runs
    // these slots.
    connect(reset_button, &QPushButton::clicked, this, &IVLPlot::resetView);
    connect(left_box, &QComboBox::currentTextChanged, this, &IVLPlot::updateLeftAxis);
    connect(right_box, &QComboBox::currentTextChanged, this, &IVLPlot::updateRightAxis);
    connect(left_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideLeft(state == Qt::Checked); });
    connect(right_check, &QCheckBox::stateChanged, this,
            [this](int state) { showHideRight(state == Qt::Checked); });
}

void IVLPlot::resetPlot(const QList<int>& pixel_list, bool meas_light) {
    // The views, the legend and the bounds let go of the curves first, because removePlottable
    // deletes them and would leave dangling pointers behind.
    plot->main_view->clear();
    plot->right_axis->clear();
    plot->legend->clearItems();
    plot->legend->setVisible(false);
    for (const CurvePair& pair : curves_) {
        plot->forgetBounds(pair.primary);
        plot->forgetBounds(pair.secondary);
        plot->removePlottable(pair.primary);
        plot->removePlottable(pair.secondary);
    }
    curves_.clear();
    records_.clear();

    // A box that changes state here runs showHideLeft or showHideRight, which walk curves_. The
    // list has to be empty by now, or they would put deleted curves back into the views.
    left_check->setChecked(true);
    right_check->setChecked(meas_light);

    meas_light_ = meas_light;
    pixel_total_ = pixel_list.size();
    index_ = -1;
    resetView();
}

void IVLPlot::addCurve(const QString& pixel_str) {
    // resetPlot leaves index_ at -1, so the first pixel gets place 0, which is also its index in
    // curves_ and records_.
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
    // Kept in step with curves_: setPairData and readout use one index for both lists.
    records_.append(PixelRecord());

    plot->main_view->addItem(pair.primary);
    // Without a light measurement the second curve is in no view until the right box is checked,
    // but it still takes its data.
    if (meas_light_)
        plot->right_axis->addItem(pair.secondary);

    // One legend entry stands for the pair, tied to the primary curve.
    plot->legend->addItem(
        new PixelLegendItem(plot->legend, pair.primary, QStringLiteral("Pixel %1").arg(pixel_str)));
    plot->legend->setVisible(true);
    plot->requestReplot();
}

// Returns true when the curve only gained points, or none, so that the caller can ask for the
// cheaper drawing.
bool IVLPlot::setCurveData(QCPCurve* curve, const PixelRecord& record, const QString& quantity) {
    // Holds because addCurve makes both curves of a pair as IVLCurve.
    auto* envelope = static_cast<IVLCurve*>(curve);
    const QVector<double> voltage = record.value(QStringLiteral("voltage"));
    const QVector<double> values = record.value(quantity);
    // The record's columns may differ in length, and only complete points are drawn: 5 voltages
    // with 4 values give 4 points, and a quantity the record lacks gives none.
    const int count = std::min(voltage.size(), values.size());
    // On a logarithmic axis the curve draws magnitudes and leaves out the points without a place
    // on it; the points it draws keep their order.
    QVector<double> keys = voltage.mid(0, count);
    QVector<double> drawn = values.mid(0, count);
    if (plot->logarithmic(curve->valueAxis())) {
        keys.clear();
        drawn.clear();
        // Values 1e-6, 0 and 3e-6 at 0, 1 and 2 V leave two points, at 0 and 2 V, so from here on
        // a point's index may differ from its index in the record.
        for (int i = 0; i < count; ++i) {
            const double value = DoubleYPlot::drawnValue(true, values.at(i));
            if (std::isnan(value))
                continue;
            keys.append(voltage.at(i));
            drawn.append(value);
        }
    }
    // A sweep's record grows by a point at a time: then only the new points are added (and
    // drawn); any other change replaces the curve's points.
    const bool appended = envelope->extendedBy(keys, drawn);
    // An extended curve continues from its old bounds and includes only the new points. This has
    // to come before appendPoints, which moves pointCount() to the end.
    DataBounds bounds = appended ? plot->bounds(curve) : DataBounds();
    for (int i = appended ? envelope->pointCount() : 0; i < keys.size(); ++i)
        bounds.include(keys.at(i), drawn.at(i));
    if (appended)
        envelope->appendPoints(keys, drawn);
    else
        envelope->replaceData(keys, drawn);
    plot->setBounds(curve, bounds);
    return appended;
}

// The record holds the pixel's whole sweep so far, not just the newest point. Only when both
// curves were merely extended is drawing the appended points enough.
void IVLPlot::updatePlot(const PixelRecord& record) {
    if (index_ < 0 || index_ >= curves_.size())
        return; // no pixel announced since the last reset
    if (setPairData(index_, record))
        plot->requestAppend();
    else
        plot->requestReplot();
}

QString IVLPlot::readout(const QCPAbstractPlottable* curve, int index) const {
    for (int i = 0; i < curves_.size(); ++i) {
        const CurvePair& pair = curves_.at(i);
        if (curve != pair.primary && curve != pair.secondary)
            continue;
        const PixelRecord& record = records_.at(i);
        // The curve's points are the record's, less those a logarithmic axis leaves out.
        int point = index;
        if (plot->logarithmic(static_cast<const QCPCurve*>(curve)->valueAxis())) {
            const QVector<double> values = record.value(curve == pair.primary ? primary_ : secondary_);
            int drawn = -1;
            // Counts the drawn points until it reaches the wanted one. With values 1e-6, 0 and
            // 3e-6, index 1 passes point 0 as number 0, skips the zero without counting it, and
            // stops at point 2.
            for (point = 0; point < values.size(); ++point)
                if (!std::isnan(DoubleYPlot::drawnValue(true, values.at(point))) && ++drawn == index)
                    break;
        }
        // A quantity that is absent from the record or too short for this point reads as NaN.
        auto value = [&](const QString& key) { return record.value(key).value(point, qQNaN()); };
        return QStringLiteral("Pixel %1\n%2\n%3: %4\n%5: %6")
            .arg(pair.pixel_str,
                 CursorReadout::valueText(value(QStringLiteral("voltage")), QStringLiteral("V")), primary_,
                 CursorReadout::valueText(value(primary_), PlotQuantities::unitOf(primary_)), secondary_,
                 CursorReadout::valueText(value(secondary_), PlotQuantities::unitOf(secondary_)));
    }
    return QString();
}

bool IVLPlot::setPairData(int index, const PixelRecord& record) {
    records_[index] = record;
    // Both calls are made before the results are combined: inside the && the second curve would
    // miss its data whenever the first was replaced.
    const bool primaryAppended = setCurveData(curves_.at(index).primary, record, primary_);
    const bool secondaryAppended = setCurveData(curves_.at(index).secondary, record, secondary_);
    return primaryAppended && secondaryAppended;
}

// Pairs whose pixel name is not a number, or which have no entry in results, keep the points they
// have.
void IVLPlot::changePlottedData(const ResultsByPixel& results) {
    for (int i = 0; i < curves_.size(); ++i) {
        bool ok = false;
        const int pixel = curves_.at(i).pixel_str.toInt(&ok);
        if (ok && results.contains(pixel))
            setPairData(i, results.at(pixel));
    }
    plot->requestReplot();
}

// Changes the label and the quantity that later records are drawn with. The curves keep their
// points until a record is set again, for which axis_signal gives listeners the occasion.
void IVLPlot::updateLeftAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis, name, PlotQuantities::unitOf(name));
    primary_ = name;
    // The texts differ when the call did not come from the box. The blocker keeps the box from
    // calling back here, which would emit axis_signal twice.
    if (left_box->currentText() != name) {
        const QSignalBlocker blocker(left_box);
        left_box->setCurrentText(name);
    }
    plot->queueReplot();
    emit axis_signal();
}

void IVLPlot::updateRightAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis2, name, PlotQuantities::unitOf(name));
    secondary_ = name;
    if (right_box->currentText() != name) {
        const QSignalBlocker blocker(right_box);
        right_box->setCurrentText(name);
    }
    plot->queueReplot();
    emit axis_signal();
}

// Hiding only empties the view. The curves stay in curves_ and go on taking data, so showing them
// again needs no refill.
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

// enableAutoRange fits the axes at once, so a plain queued replot is enough and requestReplot
// would only range them a second time.
void IVLPlot::resetView() {
    plot->enableAutoRange();
    plot->queueReplot();
}

// The reset button is not switched, so the view can still be reset while the other controls are
// disabled.
void IVLPlot::enableUI(bool enabled) {
    left_check->setEnabled(enabled);
    right_check->setEnabled(enabled);
    left_box->setEnabled(enabled);
    right_box->setEnabled(enabled);
}
