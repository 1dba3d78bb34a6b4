#include "views/DataViewerPlot.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "plots/CursorReadout.h"
#include "plots/CurveThinning.h"
#include "plots/IVLCurve.h"
#include "plots/LifetimeCurve.h"
#include "plots/LifetimeGraph.h"
#include "plots/PixelLegendItem.h"
#include "plots/PlotControls.h"
#include "plots/PlotMenu.h"
#include "util/ZelvanWidgets.h"

namespace {

// The colours are spread over the hue circle by the number of files, so that a few files differ
// as much as they can; at least this many hues, so that one or two files keep the first colours.
constexpr int kFewestHues = 6;
// Lifetime curves of at least this many points are built on a pool thread.
constexpr int kBuiltAside = 50000;
// The plot is drawn again this long after a change: whatever else the window has waiting (input,
// a paint) comes first, and changes in a row are drawn once.
constexpr int kReplotDelay = 10; // ms
// Legend entries per column; more files wrap into further columns.
constexpr int kLegendRows = 16;

bool isLifetime(DataKind kind) {
    return kind == DataKind::Lifetime;
}

} // namespace

DataViewerPlot::DataViewerPlot(DataKind kind, QWidget* parent) : QGroupBox(parent), kind_(kind) {
    primary_ = QStringLiteral("Current");
    secondary_ = QStringLiteral("Luminance");
    plot = isLifetime(kind) ? new DoubleYPlot(QStringLiteral("Elapsed Time"), QStringLiteral("Hours"),
                                              primary_, PlotQuantities::unitOf(primary_), secondary_,
                                              PlotQuantities::unitOf(secondary_), this)
                            : new DoubleYPlot(QStringLiteral("Voltage"), QStringLiteral("V"), primary_,
                                              PlotQuantities::unitOf(primary_), secondary_,
                                              PlotQuantities::unitOf(secondary_), this);
    if (isLifetime(kind))
        plot->setTimeAxis(plot->xAxis);
    setUpPixelLegend(plot);
    plot->legend->setWrap(kLegendRows);
    plot->legend->setFillOrder(QCPLayoutGrid::foRowsFirst);

    const QuantityBoxes boxes = makeQuantityBoxes(this, primary_, secondary_);
    left_box = boxes.left;
    right_box = boxes.right;
    const PlotControls controls = makePlotControls(this);
    reset_button = controls.reset_button;
    left_check = controls.left_check;
    right_check = controls.right_check;
    layOutPlotView(this, plot, controls, &boxes);

    // A y axis that changes scale draws its curves again from the files' values.
    connect(plot, &DoubleYPlot::scale_signal, this, [this](QCPAxis* axis) {
        for (int i = 0; i < files_.size(); ++i)
            setCurveData(i, axis == plot->yAxis);
        redraw();
    });
    plot_menu = new PlotMenu(plot, isLifetime(kind) ? QStringLiteral("Lifetime Comparison")
                                                    : QStringLiteral("IVL Comparison"));
    new CursorReadout(plot,
                      [this](const QCPAbstractPlottable* curve, int index) { return readout(curve, index); });

    replot_timer_.setSingleShot(true);
    replot_timer_.setInterval(kReplotDelay);
    connect(&replot_timer_, &QTimer::timeout, plot, &DoubleYPlot::queueReplot);
    connect(reset_button, &QPushButton::clicked, this, &DataViewerPlot::resetView);
    connect(left_box, &QComboBox::currentTextChanged, this, &DataViewerPlot::updateLeftAxis);
    connect(right_box, &QComboBox::currentTextChanged, this, &DataViewerPlot::updateRightAxis);
    connect(left_check, &QCheckBox::toggled, this, &DataViewerPlot::placeCurves);
    connect(right_check, &QCheckBox::toggled, this, &DataViewerPlot::placeCurves);
}

QString DataViewerPlot::xKey() const {
    return isLifetime(kind_) ? QStringLiteral("time") : QStringLiteral("voltage");
}

QCPAbstractPlottable* DataViewerPlot::makeCurve(QCPAxis* valueAxis, Qt::PenStyle style) {
    QCPAbstractPlottable* curve = nullptr;
    if (isLifetime(kind_))
        curve = new LifetimeGraph(plot->xAxis, valueAxis);
    else
        curve = new IVLCurve(plot->xAxis, valueAxis);
    curve->setPen(QPen(Qt::black, isLifetime(kind_) ? 3 : 2.5, style));
    curve->setVisible(false);
    return curve;
}

void DataViewerPlot::addFile(const QString& label, const PixelRecord& record) {
    FileCurves file;
    file.primary = makeCurve(plot->yAxis, Qt::SolidLine);
    file.secondary = makeCurve(plot->yAxis2, Qt::DashLine);
    files_.append(file);
    replaceFile(static_cast<int>(files_.size()) - 1, label, record);
}

void DataViewerPlot::replaceFile(int index, const QString& label, const PixelRecord& record) {
    FileCurves& file = files_[index];
    file.label = label;
    file.record = record;
    file.primary->setName(label + QStringLiteral(" Left"));
    file.secondary->setName(label + QStringLiteral(" Right"));
    setCurveData(index, true);
    setCurveData(index, false);
    // Files come a hundred at a time: the legend is laid out once for all of them.
    if (!placing_) {
        placing_ = true;
        QMetaObject::invokeMethod(this, &DataViewerPlot::placeCurves, Qt::QueuedConnection);
    }
}

void DataViewerPlot::setFileShown(int index, bool shown) {
    files_[index].shown = shown;
    placeCurves();
}

DataViewerPlot::TimePoints DataViewerPlot::timePoints(const QVector<double>& seconds,
                                                      const QVector<double>& values, bool logarithmic) {
    // Rows in time order (a file's times rise, so this is the rows' own order); a point without a
    // place on a logarithmic axis breaks the line there.
    const int count = std::min(seconds.size(), values.size());
    QVector<int> order;
    const bool sorted = std::is_sorted(seconds.begin(), seconds.begin() + count);
    if (!sorted) {
        order.resize(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&seconds](int a, int b) { return seconds[a] < seconds[b]; });
    }
    auto rowAt = [&](int i) { return sorted ? i : order[i]; };
    TimePoints built;
    auto add = [&](int row) {
        const QCPGraphData point(seconds[row] / 3600.0, DoubleYPlot::drawnValue(logarithmic, values[row]));
        built.points.append(point);
        built.rows.append(row);
        built.bounds.include(point.key, point.value);
    };
    // A test of a million rows is held as the lifetime plot holds a long run (CurveThinning), in
    // a tenth of the memory: fresh memory is slow to come by.
    const QVector<int> kept = CurveThinning::kept(count, LifetimeCurve::kBound, [&](int i) {
        return DoubleYPlot::drawnValue(logarithmic, values[rowAt(i)]);
    });
    built.points.reserve(kept.size());
    built.rows.reserve(kept.size());
    for (int i : kept)
        add(rowAt(i));
    if (sorted && kept.size() == count)
        built.rows.clear();
    return built;
}

void DataViewerPlot::setCurveData(int index, bool primary) {
    FileCurves& file = files_[index];
    QCPAbstractPlottable* curve = primary ? file.primary : file.secondary;
    const QVector<double> xs = file.record.value(xKey());
    const QVector<double> values = file.record.value(primary ? primary_ : secondary_);
    const bool logarithmic = plot->logarithmic(curve->valueAxis());
    const quint64 revision = ++(primary ? file.primaryRevision : file.secondaryRevision);

    if (isLifetime(kind_)) {
        if (std::min(xs.size(), values.size()) < kBuiltAside) {
            applyTimePoints(index, primary, revision, timePoints(xs, values, logarithmic));
            return;
        }
        // A long test has a million rows, and its points as many fresh pages of memory: they are
        // built on a pool thread, and the curve takes them when they are ready (unless it was
        // given others meanwhile).
        ++building_;
        QPointer<DataViewerPlot> self(this);
        QThreadPool::globalInstance()->start([self, index, primary, revision, xs, values, logarithmic] {
            TimePoints built = timePoints(xs, values, logarithmic);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, index, primary, revision, built = std::move(built)]() mutable {
                    if (!self)
                        return;
                    self->applyTimePoints(index, primary, revision, std::move(built));
                    if (--self->building_ == 0)
                        emit self->curves_signal();
                },
                Qt::QueuedConnection);
        });
        return;
    }

    // A sweep keeps its order; on a logarithmic axis the points without a place on it are left
    // out.
    QVector<int>& rows = primary ? file.primaryRows : file.secondaryRows;
    const int count = std::min(xs.size(), values.size());
    rows.clear();
    DataBounds bounds;
    QVector<double> keys;
    QVector<double> drawn;
    keys.reserve(count);
    drawn.reserve(count);
    for (int row = 0; row < count; ++row) {
        const double value = DoubleYPlot::drawnValue(logarithmic, values[row]);
        if (logarithmic && std::isnan(value))
            continue;
        keys.append(xs[row]);
        drawn.append(value);
        rows.append(row);
        bounds.include(xs[row], value);
    }
    if (keys.size() == count)
        rows.clear();
    static_cast<IVLCurve*>(curve)->replaceData(keys, drawn);
    plot->setBounds(curve, bounds);
}

void DataViewerPlot::applyTimePoints(int index, bool primary, quint64 revision, TimePoints built) {
    FileCurves& file = files_[index];
    if (revision != (primary ? file.primaryRevision : file.secondaryRevision))
        return;
    auto* graph = static_cast<LifetimeGraph*>(primary ? file.primary : file.secondary);
    (primary ? file.primaryRows : file.secondaryRows) = built.rows;
    graph->data()->set(built.points, true);
    graph->dataReplaced();
    plot->setBounds(graph, built.bounds);
    redraw();
}

void DataViewerPlot::placeCurves() {
    placing_ = false;
    plot->main_view->clear();
    plot->right_axis->clear();
    plot->legend->clearItems();
    const int hues = std::max(kFewestHues, static_cast<int>(files_.size()));
    for (int k = 0; k < files_.size(); ++k) {
        const FileCurves& file = files_.at(k);
        for (QCPAbstractPlottable* curve : {file.primary, file.secondary}) {
            QPen pen = curve->pen();
            pen.setColor(curveColour(k, hues));
            curve->setPen(pen);
        }
        if (!file.shown)
            continue;
        if (left_check->isChecked())
            plot->main_view->addItem(file.primary);
        if (right_check->isChecked())
            plot->right_axis->addItem(file.secondary);
        plot->legend->addItem(new PixelLegendItem(plot->legend, file.primary, file.label));
    }
    plot->legend->setVisible(plot->legend->itemCount() > 0);
    redraw();
}

QString DataViewerPlot::readout(const QCPAbstractPlottable* curve, int index) const {
    for (const FileCurves& file : files_) {
        if (curve != file.primary && curve != file.secondary)
            continue;
        const QVector<int>& rows = curve == file.primary ? file.primaryRows : file.secondaryRows;
        const int row = rows.isEmpty() ? index : rows.value(index, -1);
        if (row < 0)
            return QString();
        auto value = [&](const QString& key) { return file.record.value(key).value(row, qQNaN()); };
        const QString x =
            isLifetime(kind_)
                ? QString::number(value(QStringLiteral("time")) / 3600.0, 'f', 3) + QStringLiteral(" h")
                : CursorReadout::valueText(value(QStringLiteral("voltage")), QStringLiteral("V"));
        return QStringLiteral("%1\n%2\n%3: %4\n%5: %6")
            .arg(file.label, x, primary_,
                 CursorReadout::valueText(value(primary_), PlotQuantities::unitOf(primary_)), secondary_,
                 CursorReadout::valueText(value(secondary_), PlotQuantities::unitOf(secondary_)));
    }
    return QString();
}

void DataViewerPlot::updateLeftAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis, name, PlotQuantities::unitOf(name));
    primary_ = name;
    for (int i = 0; i < files_.size(); ++i)
        setCurveData(i, true);
    redraw();
}

void DataViewerPlot::updateRightAxis(const QString& name) {
    plot->setAxisLabel(plot->yAxis2, name, PlotQuantities::unitOf(name));
    secondary_ = name;
    for (int i = 0; i < files_.size(); ++i)
        setCurveData(i, false);
    redraw();
}

void DataViewerPlot::redraw() {
    // Saved data do not grow as a run's do: the axes that range by themselves fit the curves
    // exactly, whatever they showed before. Drawn on a turn of the event loop of its own, not
    // after whatever changed the curves in the same one.
    plot->applyAutoRange();
    replot_timer_.start();
}

void DataViewerPlot::resetView() {
    plot->enableAutoRange();
    plot->queueReplot();
}
