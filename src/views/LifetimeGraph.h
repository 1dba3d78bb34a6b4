#pragma once

#include <qcustomplot.h>

// A lifetime curve's graph. Qt strokes a wide dashed polyline as one outline and then fills it;
// for the dense, noisy lines of a long run that takes seconds per curve (measured: 2 s for 2000
// points spanning the plot's height at width 3). This graph cuts the line into its dashes itself
// and draws them as separate short solid lines, which costs about a twentieth of that. Solid
// pens are drawn as QCustomPlot draws them.
class LifetimeGraph : public QCPGraph {
    Q_OBJECT
public:
    LifetimeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // The dashes of a polyline for a pen of the given width: Qt's dash pattern (4 on, 2 off, in
    // pen widths), continued across the line's points; non-finite points break the line.
    static QVector<QLineF> dashes(const QVector<QPointF>& line, double penWidth);

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};
