#include "plots/DoubleYPlot.h"

#include <cmath>
#include <mutex>

#include <QWindow>

#include "plots/EnvelopeLayer.h"
#include "plots/SIAxisTicker.h"
#include "plots/SILogTicker.h"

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

// Growing data: a range is kept while it holds the data and is at most this many times their
// padded span; a range that must grow takes this share of the span beyond the data.
constexpr double kLoosest = 1.5;
constexpr double kHeadroom = 0.1;

// A time axis starts at the test's start and shows at least a minute: the first cycle's points sit
// a few seconds apart, and ranging to them alone would tick in billionths of a minute.
constexpr double kShortestTimeSpanHours = 1.0 / 60.0;

// The plotting library has no global defaults of its own: these stand in for them.
std::mutex defaults_mutex;
QColor default_background = DoubleYPlot::STANDARD_BACKGROUND;
QColor default_foreground = DoubleYPlot::STANDARD_FOREGROUND;

} // namespace

void DoubleYPlot::setPlotDefaults(const QColor& background, const QColor& foreground) {
    std::lock_guard<std::mutex> lock(defaults_mutex);
    default_background = background;
    default_foreground = foreground;
}
QColor DoubleYPlot::defaultBackground() {
    std::lock_guard<std::mutex> lock(defaults_mutex);
    return default_background;
}
QColor DoubleYPlot::defaultForeground() {
    std::lock_guard<std::mutex> lock(defaults_mutex);
    return default_foreground;
}

DoubleYPlot::DoubleYPlot(const QString& xlabel, const QString& xunit, const QString& ylabel,
                         const QString& yunit, const QString& y2label, const QString& y2unit, QWidget* parent)
    : QCustomPlot(parent) {
    // The library's constructor queues a first replot; the plot draws at its first paint instead,
    // so a plot in a hidden tab costs nothing until it is shown. Nothing else can have queued a
    // call to this new object.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    mReplotQueued = false;
    stale_ = true;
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

    // The curves get a buffered layer of their own, so that appended points are drawn into its
    // buffer alone and shown without redrawing axes, grid or legend.
    addLayer(QStringLiteral("curves"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    curve_layer_ = layer(QStringLiteral("curves"));
    curve_layer_->setMode(QCPLayer::lmBuffered);
    // The overlay layer's own buffer serves the library's selection rectangle, which these plots
    // do not use; drawn with the axes, it saves a buffer the size of the plot.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    envelope_ = new EnvelopeLayer(this, axisRect(), curve_layer_->name());
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        envelope_->setScreenPass(true);
        // A replot sets its buffers up at the widget's current size.
        stale_ = false;
    });
    connect(this, &QCustomPlot::afterReplot, this, [this] { envelope_->setScreenPass(false); });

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

void DoubleYPlot::setTimeAxis(QCPAxis* axis) {
    auto it = axis_text_.find(axis);
    if (it == axis_text_.end())
        return;
    it->ticker->setHours(true);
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
    if (text.ticker->hours()) {
        const QString unit = TimeUnit::forRange(axis->range()).name;
        label =
            label.isEmpty() ? QStringLiteral("(%1)").arg(unit) : QStringLiteral("%1 (%2)").arg(label, unit);
    } else if (!text.unit.isEmpty()) {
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

bool DoubleYPlot::autoRangeAxis(QCPAxis* axis, double low, double high, bool grow) {
    if (!auto_range_.value(axis))
        return false;
    // A logarithmic axis ranges the same way in decades; its data are all above zero.
    const bool log = logarithmic(axis);
    if (log && !(low > 0))
        return false;
    const auto in = [log](double v) { return log ? std::log10(v) : v; };
    const auto out = [log](double v) { return log ? std::pow(10.0, v) : v; };
    low = in(low);
    high = in(high);
    const QCPRange fit = log && high == low ? QCPRange(low - 0.5, high + 0.5) : paddedRange(low, high);
    const QCPRange current(in(axis->range().lower), in(axis->range().upper));
    QCPRange next = fit;
    // Growing: a range that holds the data and is not too loose for them stays; one that does
    // not hold them grows past them by the headroom on the side they left it, and keeps its
    // other side.
    if (grow && current.size() <= fit.size() * kLoosest) {
        const bool lowOut = low<current.lower, highOut = high> current.upper;
        if (!lowOut && !highOut)
            return false;
        const double room = fit.size() * kHeadroom;
        next.lower = lowOut ? fit.lower - room : current.lower;
        next.upper = highOut ? fit.upper + room : current.upper;
    }
    if (next.lower == current.lower && next.upper == current.upper)
        return false;
    setRangeQuietly(axis, QCPRange(out(next.lower), out(next.upper)));
    return true;
}

bool DoubleYPlot::applyAutoRange(bool grow) {
    DataBounds all, left, right;
    for (const QCPAbstractPlottable* item : main_view->items())
        left.unite(bounds_.value(item));
    for (const QCPAbstractPlottable* item : right_axis->items())
        right.unite(bounds_.value(item));
    all.unite(left);
    all.unite(right);
    bool changed = false;
    if (all.hasKeys()) {
        double low = all.keyMin, high = all.keyMax;
        if (axis_text_.value(xAxis).ticker->hours()) {
            low = std::min(low, 0.0);
            high = std::max(high, low + kShortestTimeSpanHours);
        }
        changed |= autoRangeAxis(xAxis, low, high, grow);
    }
    if (left.hasValues())
        changed |= autoRangeAxis(yAxis, left.valueMin, left.valueMax, grow);
    if (right.hasValues())
        changed |= autoRangeAxis(yAxis2, right.valueMin, right.valueMax, grow);
    return changed;
}

void DoubleYPlot::queueReplot() {
    const QWindow* shownIn = window()->windowHandle();
    if (isVisible() && shownIn && shownIn->isExposed()) {
        replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    stale_ = true;
    update();
}

void DoubleYPlot::requestReplot() {
    applyAutoRange(true);
    queueReplot();
}

void DoubleYPlot::requestAppend() {
    // Ranges follow the data at once, as for any other change; new ranges redraw everything.
    if (applyAutoRange(true)) {
        queueReplot();
        return;
    }
    if (append_queued_)
        return;
    append_queued_ = true;
    QMetaObject::invokeMethod(this, &DoubleYPlot::flushAppends, Qt::QueuedConnection);
}

QCPAbstractPaintBuffer* DoubleYPlot::bufferOf(const QCPLayer* target) const {
    // The buffers as QCustomPlot::setupPaintBuffers hands them out: logical layers share the
    // current buffer, a buffered layer takes a new one, and so do the logical layers after it.
    int index = 0;
    for (int i = 0; i < mLayers.size(); ++i) {
        const QCPLayer* layer = mLayers.at(i);
        if (layer->mode() == QCPLayer::lmBuffered) {
            ++index;
            if (layer == target)
                return mPaintBuffers.value(index).data();
            if (i + 1 < mLayers.size() && mLayers.at(i + 1)->mode() == QCPLayer::lmLogical)
                ++index;
        } else if (layer == target) {
            return mPaintBuffers.value(index).data();
        }
    }
    return nullptr;
}

void DoubleYPlot::resizeEvent(QResizeEvent* /*event*/) {
    setViewport(rect());
    stale_ = true;
    update();
}

void DoubleYPlot::paintEvent(QPaintEvent* event) {
    if (stale_) {
        // Draws into buffers of the new size; the repaint it asks for only copies them again.
        replot(QCustomPlot::rpQueuedRefresh);
    }
    QCustomPlot::paintEvent(event);
}

bool DoubleYPlot::flushAppends() {
    append_queued_ = false;
    if (mReplotQueued || stale_)
        return false; // the whole plot is redrawn anyway
    if (applyAutoRange(true)) {
        replot();
        return false;
    }
    const std::optional<QRect> pixels = envelope_->updateAppends();
    QCPAbstractPaintBuffer* buffer = bufferOf(curve_layer_);
    if (!pixels || !buffer || buffer->invalidated()) {
        replot();
        return false;
    }
    if (pixels->isEmpty())
        return true;
    if (QCPPainter* painter = buffer->startPainting()) {
        if (painter->isActive())
            envelope_->copyToBuffer(painter, *pixels);
        delete painter;
    }
    buffer->donePainting();
    const double scale = bufferDevicePixelRatio();
    const QRect area = envelope_->area();
    update(QRectF(area.left() + pixels->left() / scale, area.top() + pixels->top() / scale,
                  pixels->width() / scale, pixels->height() / scale)
               .toAlignedRect());
    return true;
}
