/*
 * Draws a dashed curve as many short solid lines. For each call drawLinePlot decides whether the
 * pen and painter suit this; if so, dashes walks the pixel polyline and returns its visible
 * pieces, otherwise QCustomPlot's own drawing is used.
 */
#include "views/LifetimeGraph.h"

#include <cmath>

LifetimeGraph::LifetimeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

QVector<QLineF> LifetimeGraph::dashes(const QVector<QPointF>& line, double penWidth) {
    const double width = std::max(1.0, penWidth);
    const double on = 4.0 * width;
    const double off = 2.0 * width;
    QVector<QLineF> out;
    bool drawing = true;
    // Kept across points, so the pattern does not restart at each one. With width 3 (12 on, 6 off)
    // and two segments of 10, the first is drawn whole; the second draws 2, skips 6 and draws 2.
    double left = on; // of the current dash or gap
    auto finite = [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    for (int i = 1; i < line.size(); ++i) {
        const QPointF a = line.at(i - 1);
        const QPointF b = line.at(i);
        if (!finite(a) || !finite(b))
            continue;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        double position = 0.0;
        while (position < length) {
            const double step = std::min(left, length - position);
            if (drawing) {
                const QPointF from = a + (b - a) * (position / length);
                const QPointF to = a + (b - a) * ((position + step) / length);
                out.append(QLineF(from, to));
            }
            position += step;
            left -= step;
            // The tolerance absorbs rounding left by the subtractions, which would otherwise add
            // sliver dashes.
            if (left <= 1e-9) {
                drawing = !drawing;
                left = drawing ? on : off;
            }
        }
    }
    return out;
}

void LifetimeGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    const QPen pen = painter->pen();
    if (pen.style() != Qt::DashLine || pen.color().alpha() == 0 || painter->modes().testFlag(QCPPainter::pmVectorized)) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    QPen solid = pen;
    solid.setStyle(Qt::SolidLine);
    // A square cap would lengthen each dash by half a pen width at both ends and halve the gaps.
    solid.setCapStyle(Qt::FlatCap);
    painter->setPen(solid);
    applyDefaultAntialiasingHint(painter);
    painter->drawLines(dashes(lines, pen.widthF()));
    painter->setPen(pen);
}
