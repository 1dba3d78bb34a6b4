#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QVector>

#include <qcustomplot.h>

#include "plots/EnvelopeCurve.h"

// Draws the envelope curves of one plot layer (EnvelopeCurve) on screen: all of them, in the
// layer's order, into a picture of the axis rect that it keeps (the canvas), which the plot's
// buffer for the layer then holds. A replot draws the canvas afresh; points appended since then
// are drawn by updateAppends into the columns they touch only, as long as nothing else about the
// picture changed (axis ranges, area, pens, the curves shown).
class EnvelopeLayer : public QCPLayerable, public EnvelopeScreen {
    Q_OBJECT
public:
    EnvelopeLayer(QCustomPlot* plot, QCPAxisRect* axisRect, const QString& layerName);

    // True while the plot replots into its own buffers (set by the plot around each replot).
    void setScreenPass(bool screen) { screen_pass_ = screen; }
    // Whether a curve drawn with painter is drawn by this layer instead.
    bool drawsOnScreen(const QCPPainter* painter) const override;

    // Draws the points appended since the last drawing into the canvas. Returns the canvas
    // columns redrawn, in device pixels (empty when nothing changed), or nothing when the whole
    // plot must be redrawn instead.
    std::optional<QRect> updateAppends();
    // Copies canvas pixels (device pixels) onto painter, which paints the plot's buffer for this
    // layer, replacing what is there.
    void copyToBuffer(QPainter* painter, const QRect& pixels) const;

    // The cached picture and where it lies (for tests and benchmarks).
    const QImage& canvas() const { return canvas_; }
    QRect area() const;

protected:
    QRect clipRect() const override;
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    struct Cached {
        EnvelopeCurve* curve = nullptr;
        QPointer<QCPAbstractPlottable> plottable;
        quint64 revision = 0;
        int count = 0;
        EnvelopeStyle style;
        QVector<ColumnGroup> groups;
        EnvelopeTrace trace;
    };
    // What the canvas was drawn for, apart from the data.
    struct Key {
        QRect area;
        double scale = 1.0;
        QVector<QCPRange> ranges;
        QVector<int> scaleTypes;
        bool operator==(const Key& other) const;
    };

    Key currentKey() const;
    ColumnMap currentMap() const;
    QList<EnvelopeCurve*> curves() const;
    bool onlyEnvelopeCurves() const;
    // Draws the canvas columns [from, to) afresh, in stripes on several threads when there is much
    // to draw.
    void renderColumns(int from, int to);
    void renderStripe(QImage& canvas, int from, int to) const;
    // Stripes are at least this wide, and drawn side by side only above this many points.
    static constexpr int kStripeColumns = 128;
    static constexpr qint64 kStripedPoints = 20000;
    void sizeCanvas(QSize size);

    QPointer<QCPAxisRect> axis_rect_;
    bool screen_pass_ = false;
    bool valid_ = false;
    Key key_;
    QVector<Cached> cache_;
    // The canvas' pixels live in storage that only grows. The axis rect changes size whenever the
    // tick labels change width, and a fresh image of several megabytes costs a page fault per
    // 4 KiB on first touch: milliseconds on every such replot.
    std::vector<uchar> canvas_storage_;
    QImage canvas_;
};
