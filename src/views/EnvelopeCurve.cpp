/*
 * Draws a curve from groups of its points by pixel column rather than point by point. The pen
 * gives the style, a ColumnMap covers the axis rect, and the trace built from the column groups
 * goes to EnvelopePainter. drawEnvelope works at scale 1 and skips a curve on the envelope layer
 * when that layer draws on screen.
 */
#include "views/EnvelopeCurve.h"

#include <cmath>

#include <qcustomplot.h>

#include "views/DoubleYPlot.h"
#include "views/EnvelopeLayer.h"

// Rounds up so that a partly covered last column still counts: 301 wide at scale 1.5 is 451.5,
// which gives 452.
int ColumnMap::columns() const {
    return static_cast<int>(std::ceil(area.width() * scale));
}

int ColumnMap::rows() const {
    return static_cast<int>(std::ceil(area.height() * scale));
}

EnvelopeCurve::~EnvelopeCurve() = default;

EnvelopeStyle EnvelopeCurve::envelopeStyle(double scale) {
    const QPen pen = plottable()->pen();
    EnvelopeStyle style;
    style.colour = pen.style() == Qt::NoPen ? QColor(Qt::transparent) : pen.color();
    // Widths below 1 count as 1 before scaling, so a zero-width pen at scale 2 comes out 2 wide.
    style.width = std::max(1.0, pen.widthF()) * scale;
    style.dashed = pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen;
    return style;
}

ColumnMap EnvelopeCurve::exportMap(QCPAxis* keyAxis) {
    ColumnMap map;
    map.area = keyAxis->axisRect()->rect();
    map.scale = 1.0;
    return map;
}

void EnvelopeCurve::drawEnvelope(QCPPainter* painter) {
    QCPAbstractPlottable* self = plottable();
    if (!self->keyAxis() || !self->valueAxis())
        return;
    if (auto* plot = qobject_cast<DoubleYPlot*>(self->parentPlot())) {
        if (plot->envelopeLayer()->drawsOnScreen(painter) && self->layer() == plot->envelopeLayer()->layer())
            return;
    }
    const EnvelopeStyle style = envelopeStyle(1.0);
    if (style.colour.alpha() == 0)
        return;
    // Positions carry QCustomPlot's half-pixel shift themselves (ColumnMap).
    painter->setAntialiasing(false);
    const ColumnMap map = exportMap(self->keyAxis());
    QVector<ColumnGroup> groups;
    columnGroups(map, 0, groups);
    EnvelopePainter::draw(painter, EnvelopeTrace::build(groups), style, map.area.topLeft(), 1.0);
}
