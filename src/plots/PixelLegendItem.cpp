/*
 * Draws one legend row, a sample of a curve's pen followed by free text, and tells the legend how
 * much room that row takes. Size hint and drawing measure the text with the same bounding
 * rectangle, so a change to one has to be made in the other, or the text no longer fits its row.
 * The curve is held through a guarded pointer: once it is deleted the entry shows its text alone.
 */
#include "plots/PixelLegendItem.h"

PixelLegendItem::PixelLegendItem(QCPLegend* legend, QCPAbstractPlottable* plottable, const QString& label)
    : QCPAbstractLegendItem(legend), plottable_(plottable), label_(label) {
    setAntialiased(true);
}

void PixelLegendItem::setLabel(const QString& label) {
    // The legend takes the new width at its next layout, in the plot's next replot.
    label_ = label;
}

void PixelLegendItem::draw(QCPPainter* painter) {
    painter->setFont(mFont);
    painter->setPen(QPen(mTextColor));
    const QSize iconSize = mParentLegend->iconSize();
    const QRect textRect =
        painter->fontMetrics().boundingRect(0, 0, 0, iconSize.height(), Qt::TextDontClip, label_);
    const int textHeight = qMax(textRect.height(), iconSize.height());
    painter->drawText(mRect.x() + iconSize.width() + mParentLegend->iconTextPadding(), mRect.y(),
                      textRect.width(), textHeight, Qt::TextDontClip, label_);
    if (!plottable_)
        return;
    // The icon: a stretch of the curve's own line across the middle of the icon area.
    const QRectF icon(mRect.topLeft(), iconSize);
    painter->save();
    // Keeps a wide pen from painting outside the icon area; save and restore confine the clip to
    // this step.
    painter->setClipRect(icon, Qt::IntersectClip);
    painter->setPen(plottable_->pen());
    painter->drawLine(QLineF(icon.left(), icon.center().y(), icon.right(), icon.center().y()));
    painter->restore();
}

QSize PixelLegendItem::minimumOuterSizeHint() const {
    const QSize iconSize = mParentLegend->iconSize();
    const QFontMetrics metrics(mFont);
    const QRect textRect = metrics.boundingRect(0, 0, 0, iconSize.height(), Qt::TextDontClip, label_);
    return QSize(iconSize.width() + mParentLegend->iconTextPadding() + textRect.width() + mMargins.left() +
                     mMargins.right(),
                 qMax(textRect.height(), iconSize.height()) + mMargins.top() + mMargins.bottom());
}
