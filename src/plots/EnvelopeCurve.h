#pragma once

#include <QRect>
#include <QVector>

#include "plots/ColumnEnvelope.h"

class QCPAbstractPlottable;
class QCPAxis;
class QCPLayer;
class QCPPainter;

// The drawing area of a plot's curves, in the widget's coordinates, and the device pixels per
// widget pixel; column 0 is the area's left edge. A widget coordinate names the centre of a
// pixel, as QCustomPlot draws (its painter shifts antialiased drawing by half a pixel).
struct ColumnMap {
    QRect area;
    double scale = 1.0;

    int columns() const;
    int rows() const;
    QPointF toDevice(double x, double y) const {
        return {(x + 0.5 - area.left()) * scale, (y + 0.5 - area.top()) * scale};
    }
    // The widget x coordinate of a column's left edge.
    double pixelOfColumn(int column) const { return area.left() - 0.5 + column / scale; }
};

// What draws the envelope curves of a plot layer on screen (EnvelopeLayer, which sits on that
// layer among the curves). The curves find it there, so that they need not know the plot.
class EnvelopeScreen {
public:
    virtual ~EnvelopeScreen();
    // Whether the curves of this layer that painter would draw are drawn by the screen already.
    virtual bool drawsOnScreen(const QCPPainter* painter) const = 0;

    // The screen on layer, if there is one.
    static const EnvelopeScreen* onLayer(const QCPLayer* layer);
};

// A curve that is drawn as column envelopes (ColumnEnvelope.h): on screen by the plot's
// EnvelopeLayer, together with the plot's other such curves, from a cached picture that takes
// appended points one by one; on any other painter (export to an image, PDF or SVG) by itself.
class EnvelopeCurve {
public:
    virtual ~EnvelopeCurve();

    virtual QCPAbstractPlottable* plottable() = 0;
    virtual int pointCount() const = 0;
    // Adds the column groups of the points from index `from` on, as drawn in map.
    virtual void columnGroups(const ColumnMap& map, int from, QVector<ColumnGroup>& out) const = 0;

    // Changes whenever points change other than by being appended after the last one.
    quint64 dataRevision() const { return revision_; }
    // The curve's pen in device pixels.
    EnvelopeStyle envelopeStyle(double scale);

protected:
    void noteDataReplaced() { ++revision_; }
    // For the curve's draw(): draws it unless the plot's envelope layer has drawn it already.
    void drawEnvelope(QCPPainter* painter);
    // The map of a painter that is not the plot's screen: the axis rect in its own coordinates.
    static ColumnMap exportMap(QCPAxis* keyAxis);

private:
    quint64 revision_ = 0;
};
