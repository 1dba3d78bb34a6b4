#pragma once

#include <qcustomplot.h>

#include "plots/EnvelopeCurve.h"
#include "plots/MinMaxIndex.h"

// A lifetime curve's graph, drawn as column envelopes (EnvelopeCurve). Its points have rising
// keys, so the points of a pixel column are found by binary search and their extent from a
// min/max index over the values: working out what to draw costs a few steps per column, not per
// point. Whoever changes the data tells the graph (dataAppended, dataReplaced); LifetimeCurve does.
class LifetimeGraph : public QCPGraph, public EnvelopeCurve {
    Q_OBJECT
public:
    LifetimeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Points were added after the last one.
    void dataAppended();
    // Points were changed, removed or put in between.
    void dataReplaced();

    QCPAbstractPlottable* plottable() override { return this; }
    int pointCount() const override;
    void columnGroups(const ColumnMap& map, int from, QVector<ColumnGroup>& out) const override;

    // The dashes of a polyline for a pen of the given width: Qt's dash pattern (4 on, 2 off, in
    // pen widths), continued across the line's points; non-finite points break the line.
    static QVector<QLineF> dashes(const QVector<QPointF>& line, double penWidth);

protected:
    void draw(QCPPainter* painter) override;

private:
    void syncIndex() const;

    mutable MinMaxIndex index_;
};
