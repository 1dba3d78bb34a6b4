#include "views/DoubleYPlot.h"

#include <cmath>

#include "util/Defaults.h"
#include "views/SIAxisTicker.h"
#include "views/SILogTicker.h"

namespace {

// The range shown for data spanning [low, high]: a small margin on both sides, and a window of
// its own around a single value so a flat curve is not drawn on the frame.
QCPRange paddedRange(double low, double high) {
    const double span = high - low;
    if (span > 0.0) {
        const double pad = span * 0.02;
        return QCPRange(low - pad, high + pad);
    }
    const double half = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
    return QCPRange(low - half, high + half);
}

// The same on a logarithmic axis, whose data are all above zero: margins by factor, and a decade
// around a single value.
QCPRange paddedLogRange(double low, double high) {
    if (high > low) {
        const double pad = std::pow(high / low, 0.02);
        return QCPRange(low / pad, high * pad);
    }
    return QCPRange(low / std::sqrt(10.0), high * std::sqrt(10.0));
}

} // namespace

void DoubleYPlot::setPlotDefaults(const QColor& background, const QColor& foreground) {
    Defaults::setPlotColours({background, foreground});
}
QColor DoubleYPlot::defaultBackground() {
    return Defaults::plotColours().background;
}
QColor DoubleYPlot::defaultForeground() {
    return Defaults::plotColours().foreground;
}

DoubleYPlot::DoubleYPlot(const QString& xlabel, const QString& xunit, const QString& ylabel,
                         const QString& yunit, const QString& y2label, const QString& y2unit, QWidget* parent)
    : QCustomPlot(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setBackground(QBrush(defaultBackground()));
    // Solid lines drawn segment by segment: Qt's stroking of a whole wide polyline is many times
    // slower on long, dense curves.
    setPlottingHint(QCP::phFastPolylines, true);

    main_view = new PlotViewBox(xAxis, yAxis, this);
    right_axis = new PlotViewBox(xAxis, yAxis2, this);

    for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
        auto ticker = QSharedPointer<SIAxisTicker>::create();
        axis->setTicker(ticker);
        axis_text_.insert(axis,
                          AxisText{QString(), QString(), ticker, QSharedPointer<SILogTicker>::create()});
        auto_range_.insert(axis, true);
        styleAxis(axis);
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this, axis](const QCPRange& range) { onRangeChanged(axis, range); });
    }

    // Grid along x and y, faint; the right axis draws none.
    QColor gridColour = defaultForeground();
    gridColour.setAlphaF(0.3);
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setPen(QPen(gridColour, 1, Qt::SolidLine));
        axis->grid()->setZeroLinePen(Qt::NoPen);
        axis->grid()->setSubGridVisible(false);
    }
    yAxis2->setVisible(true);
    yAxis2->setTickLabels(true);
    yAxis2->grid()->setVisible(false);

    // The top axis closes the frame: ticks at the bottom axis' positions, no values.
    styleAxis(xAxis2);
    xAxis2->setVisible(true);
    xAxis2->setTickLabels(false);
    xAxis2->setTicker(axis_text_.value(xAxis).ticker);
    xAxis2->grid()->setVisible(false);
    xAxis2->setRange(xAxis->range());

    setAxisLabel(xAxis, xlabel, xunit);
    setAxisLabel(yAxis, ylabel, yunit);
    setAxisLabel(yAxis2, y2label, y2unit);

    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDragAxes({xAxis}, {yAxis, yAxis2});
    axisRect()->setRangeZoomAxes({xAxis}, {yAxis, yAxis2});

    connect(this, &QCustomPlot::afterLayout, this, &DoubleYPlot::updateSecondView);
}

DoubleYPlot::~DoubleYPlot() = default;

void DoubleYPlot::styleAxis(QCPAxis* axis) {
    const QColor fg = defaultForeground();
    axis->setBasePen(QPen(fg, 1));
    axis->setTickPen(QPen(fg, 1));
    axis->setSubTickPen(QPen(fg, 1));
    axis->setLabelColor(fg);
    axis->setTickLabelColor(fg);
    QFont tickFont = font();
    tickFont.setPointSize(12);
    axis->setTickLabelFont(tickFont);
    axis->setTickLabelPadding(5);
    QFont labelFont = font();
    labelFont.setPointSize(14);
    axis->setLabelFont(labelFont);
    axis->setNumberFormat(QStringLiteral("g"));
    axis->setNumberPrecision(6);
}

void DoubleYPlot::updateSecondView() {
    // The secondary axis lives in the main axis rect, so after every layout both views cover the
    // rect the axes were just laid out in.
    const QRect area = axisRect()->rect();
    main_view->setGeometry(area);
    right_axis->setGeometry(area);
}

void DoubleYPlot::setAxisLabel(QCPAxis* axis, const QString& name, const QString& unit) {
    auto it = axis_text_.find(axis);
    if (it == axis_text_.end())
        return;
    it->name = name;
    it->unit = unit;
    // Without a unit there is nothing to prefix: the values are shown as they are.
    it->ticker->setPrefixed(!unit.isEmpty());
    refreshLabel(axis);
}

QString DoubleYPlot::axisName(QCPAxis* axis) const {
    return axis_text_.value(axis).name;
}
QString DoubleYPlot::axisUnit(QCPAxis* axis) const {
    return axis_text_.value(axis).unit;
}

void DoubleYPlot::refreshLabel(QCPAxis* axis) {
    const AxisText text = axis_text_.value(axis);
    QString label = text.name;
    if (!text.unit.isEmpty()) {
        // A logarithmic axis' tick labels carry their own prefixes.
        const QString prefix = text.logarithmic ? QString() : SIPrefix::forRange(axis->range()).prefix;
        const QString unit = prefix + plainUnitText(text.unit);
        label =
            label.isEmpty() ? QStringLiteral("(%1)").arg(unit) : QStringLiteral("%1 (%2)").arg(label, unit);
    }
    axis->setLabel(label);
}

void DoubleYPlot::onRangeChanged(QCPAxis* axis, const QCPRange& range) {
    if (!ranging_)
        auto_range_[axis] = false; // the user (or a caller) chose this range
    if (axis == xAxis)
        xAxis2->setRange(range);
    refreshLabel(axis);
}

void DoubleYPlot::setRangeQuietly(QCPAxis* axis, const QCPRange& range) {
    ranging_ = true;
    axis->setRange(range);
    ranging_ = false;
}

void DoubleYPlot::setBounds(const QCPAbstractPlottable* curve, const DataBounds& bounds) {
    bounds_[curve] = bounds;
}

void DoubleYPlot::includePoint(const QCPAbstractPlottable* curve, double key, double value) {
    bounds_[curve].include(key, value);
}

void DoubleYPlot::forgetBounds(const QCPAbstractPlottable* curve) {
    bounds_.remove(curve);
}

DataBounds DoubleYPlot::bounds(const QCPAbstractPlottable* curve) const {
    return bounds_.value(curve);
}

void DoubleYPlot::setLogarithmic(QCPAxis* axis, bool logarithmic) {
    auto it = axis_text_.find(axis);
    if (it == axis_text_.end() || (axis != yAxis && axis != yAxis2) || it->logarithmic == logarithmic)
        return;
    it->logarithmic = logarithmic;
    setRangeQuietly(axis, logarithmic ? QCPRange(1e-3, 1) : QCPRange(0, 1));
    axis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    if (logarithmic)
        axis->setTicker(it->log_ticker);
    else
        axis->setTicker(it->ticker);
    axis->grid()->setSubGridVisible(false);
    emit scale_signal(axis);
    refreshLabel(axis);
    // The data the views now put in differ from the old, so the axis ranges to them anew.
    auto_range_[axis] = true;
    requestReplot();
}

bool DoubleYPlot::logarithmic(const QCPAxis* axis) const {
    return axis_text_.value(axis).logarithmic;
}

double DoubleYPlot::drawnValue(bool logarithmic, double value) {
    if (!logarithmic)
        return value;
    const double magnitude = std::fabs(value);
    return std::isfinite(magnitude) && magnitude > 0 ? magnitude : qQNaN();
}

double DoubleYPlot::drawnValue(const QCPAxis* axis, double value) const {
    return drawnValue(logarithmic(axis), value);
}

void DoubleYPlot::enableAutoRange() {
    for (auto it = auto_range_.begin(); it != auto_range_.end(); ++it)
        it.value() = true;
    applyAutoRange();
}

bool DoubleYPlot::autoRangeEnabled(const QCPAxis* axis) const {
    return auto_range_.value(axis, false);
}

void DoubleYPlot::applyAutoRange() {
    DataBounds all, left, right;
    for (const QCPAbstractPlottable* item : main_view->items())
        left.unite(bounds_.value(item));
    for (const QCPAbstractPlottable* item : right_axis->items())
        right.unite(bounds_.value(item));
    all.unite(left);
    all.unite(right);
    if (auto_range_.value(xAxis) && all.hasKeys())
        setRangeQuietly(xAxis, paddedRange(all.keyMin, all.keyMax));
    for (auto [axis, data] : {std::pair{yAxis, &left}, std::pair{yAxis2, &right}}) {
        if (!auto_range_.value(axis) || !data->hasValues())
            continue;
        if (!logarithmic(axis))
            setRangeQuietly(axis, paddedRange(data->valueMin, data->valueMax));
        else if (data->valueMin > 0)
            setRangeQuietly(axis, paddedLogRange(data->valueMin, data->valueMax));
    }
}

void DoubleYPlot::requestReplot() {
    applyAutoRange();
    replot(QCustomPlot::rpQueuedReplot);
}
