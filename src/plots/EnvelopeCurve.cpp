/*
 * Gives curves their common way of being drawn as column envelopes. A curve's draw() calls
 * drawEnvelope, which leaves the work to an EnvelopeScreen on the same layer if that one draws for
 * this painter. Otherwise it groups all the curve's points at scale 1 and paints the trace built
 * from them directly.
 */
#include "plots/EnvelopeCurve.h"

#include <cmath>

#include <qcustomplot.h>

int ColumnMap::columns() const {
    return static_cast<int>(std::ceil(area.width() * scale));
}

int ColumnMap::rows() const {
    return static_cast<int>(std::ceil(area.height() * scale));
}

EnvelopeScreen::~EnvelopeScreen() = default;

const EnvelopeScreen* EnvelopeScreen::onLayer(const QCPLayer* layer) {
    if (!layer)
        return nullptr;
    for (QCPLayerable* child : layer->children()) {
        if (const auto* screen = dynamic_cast<const EnvelopeScreen*>(child))
            return screen;
    }
    return nullptr;
}

EnvelopeCurve::~EnvelopeCurve() = default;

EnvelopeStyle EnvelopeCurve::envelopeStyle(double scale) {
    const QPen pen = plottable()->pen();
    EnvelopeStyle style;
    // No pen becomes transparent, and alpha 0 is what makes drawEnvelope stop early.
    style.colour = pen.style() == Qt::NoPen ? QColor(Qt::transparent) : pen.color();
    // The minimum of 1 applies before scaling, so a pen of width 0 at scale 2 is 2 device pixels
    // wide.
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
    if (const EnvelopeScreen* screen = EnvelopeScreen::onLayer(self->layer());
        screen && screen->drawsOnScreen(painter))
        return;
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
