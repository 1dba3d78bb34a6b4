#pragma once

#include <QHash>
#include <QSharedPointer>

#include <qcustomplot.h>

#include "plots/PlotSupport.h"
#include "plots/PlotViewBox.h"

class EnvelopeLayer;
class SIAxisTicker;
class SILogTicker;

// A plot with a primary y axis on the left and a secondary one on the right, both sharing the
// bottom x axis. Curves in main_view are drawn against the left axis, curves in right_axis against
// the right one. Each axis label reads "name (unit)" with an SI prefix on the unit that suits the
// visible range, the tick values scaled to match.
//
// Ranging: each view ranges its own y axis; x is shared. With automatic ranging on (resetView), a
// replot fits the axes to the data extent that callers keep per curve (setBounds / includePoint),
// so no replot scans curve data. As data grow, a range that no longer holds them grows with some
// headroom, so that most new points leave the axes as they are. Panning or zooming with the mouse
// switches automatic ranging off for the axes it moves.
//
// Drawing: curves on curveLayer() that are EnvelopeCurves are drawn by the plot's EnvelopeLayer
// into a cached picture. requestAppend draws points appended since into that picture alone and
// shows only the columns they changed; anything else (a range that must change, a resize, pan or
// zoom, curves shown or hidden) redraws the whole plot. A resize redraws at the next paint, so the
// several resizes of a window being laid out, or of a plot in a hidden tab, cost no drawing.
class DoubleYPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit DoubleYPlot(const QString& xlabel = QString(), const QString& xunit = QString(),
                         const QString& ylabel = QString(), const QString& yunit = QString(),
                         const QString& y2label = QString(), const QString& y2unit = QString(),
                         QWidget* parent = nullptr);
    ~DoubleYPlot() override;

    // Background and foreground (axes, ticks, text) that a plot takes when it is built: the
    // program-wide plot defaults, which the main view sets to the standard colours before it
    // builds its tabs.
    static inline const QColor STANDARD_BACKGROUND{Qt::white};
    static inline const QColor STANDARD_FOREGROUND{0x15, 0x16, 0x17};
    static void setPlotDefaults(const QColor& background, const QColor& foreground);
    static QColor defaultBackground();
    static QColor defaultForeground();
    QColor backgroundColour() const { return mBackgroundBrush.color(); }

    PlotViewBox* main_view;
    PlotViewBox* right_axis;

    // Keeps the second view over the main one (run after every layout of the plot).
    void updateSecondView();

    // Sets the label text and unit of an axis (bottom, left or right).
    void setAxisLabel(QCPAxis* axis, const QString& name, const QString& unit);
    // The axis holds times in hours: it is ticked and labelled in minutes, hours or days by its
    // range (TimeUnit), never with an SI prefix.
    void setTimeAxis(QCPAxis* axis);
    QString axisName(QCPAxis* axis) const;
    QString axisUnit(QCPAxis* axis) const;

    // Data extent of a curve, used by automatic ranging.
    void setBounds(const QCPAbstractPlottable* curve, const DataBounds& bounds);
    void includePoint(const QCPAbstractPlottable* curve, double key, double value);
    void forgetBounds(const QCPAbstractPlottable* curve);
    DataBounds bounds(const QCPAbstractPlottable* curve) const;

    // Logarithmic scale of a y axis: decade ticks with SI-prefixed labels, the plain unit in the
    // axis label. Curves on it draw magnitudes, and points whose magnitude is zero or not finite
    // are left out (drawnValue); the views put their data through it, and redo it on
    // scale_signal.
    void setLogarithmic(QCPAxis* axis, bool logarithmic);
    bool logarithmic(const QCPAxis* axis) const;
    // The value a curve on the axis draws for a measured value; NaN for a point left out.
    double drawnValue(const QCPAxis* axis, double value) const;
    static double drawnValue(bool logarithmic, double value);

    // Automatic ranging on for x and both y axes, applied at once.
    void enableAutoRange();
    bool autoRangeEnabled(const QCPAxis* axis) const;
    // Fits the axes that range automatically to the data of the curves in their views: exactly
    // (with a small margin), or, with grow, keeping a range that still holds the data well and
    // growing one that does not with headroom. True when a range changed.
    bool applyAutoRange(bool grow = false);
    // Draws the whole plot once at the next event-loop turn, however often it is asked for
    // before. A plot not on screen draws at its next paint instead: a hidden tab's plot, or one
    // whose window is still being laid out, would be drawn at a size it does not keep.
    void queueReplot();
    // Ranges, then queues a replot.
    void requestReplot();
    // For points appended to curves: at the next event-loop turn, draws just them when the axes
    // can stay as they are, else ranges and redraws the whole plot.
    void requestAppend();
    // Draws the pending appends at once (the work requestAppend schedules); true when only the
    // appended points were drawn, false when the whole plot was redrawn.
    bool flushAppends();

    // The layer of the plot's curves, and what draws them on screen.
    QCPLayer* curveLayer() const { return curve_layer_; }
    EnvelopeLayer* envelopeLayer() const { return envelope_; }

signals:
    // The scale of a y axis changed (setLogarithmic).
    void scale_signal(QCPAxis* axis);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct AxisText {
        QString name;
        QString unit;
        QSharedPointer<SIAxisTicker> ticker;
        QSharedPointer<SILogTicker> log_ticker;
        bool logarithmic = false;
    };

    void styleAxis(QCPAxis* axis);
    void refreshLabel(QCPAxis* axis);
    void setRangeQuietly(QCPAxis* axis, const QCPRange& range);
    void onRangeChanged(QCPAxis* axis, const QCPRange& range);
    bool autoRangeAxis(QCPAxis* axis, double low, double high, bool grow);
    QCPAbstractPaintBuffer* bufferOf(const QCPLayer* layer) const;

    QHash<const QCPAxis*, AxisText> axis_text_;
    QHash<const QCPAxis*, bool> auto_range_;
    QHash<const QCPAbstractPlottable*, DataBounds> bounds_;
    bool ranging_ = false;
    QCPLayer* curve_layer_ = nullptr;
    EnvelopeLayer* envelope_ = nullptr;
    bool append_queued_ = false;
    // The buffers do not show the plot as it stands (resized, or changed while not on screen);
    // the next paint redraws the whole plot first.
    bool stale_ = false;
};
