/*
 * Turns mouse movement over the plot into a tooltip. A move stores its position and, with no
 * button held, restarts the rest timer; when that runs out, show asks textAt for the text, which
 * describe_ words. valueText stands apart: it is static and formats one value with its unit.
 */
#include "plots/CursorReadout.h"

#include <cmath>

#include <QToolTip>

#include "plots/DoubleYPlot.h"
#include "plots/SIAxisTicker.h"

CursorReadout::CursorReadout(DoubleYPlot* plot, Describe describe)
    : QObject(plot), plot_(plot), describe_(std::move(describe)) {
    rest_.setSingleShot(true);
    rest_.setInterval(80);
    connect(&rest_, &QTimer::timeout, this, &CursorReadout::show);
    connect(plot_, &QCustomPlot::mouseMove, this, &CursorReadout::onMove);
    // Without tracking, Qt reports moves only while a button is held, and onMove shows nothing for
    // those.
    plot_->setMouseTracking(true);
}

void CursorReadout::onMove(QMouseEvent* event) {
    position_ = event->pos();
    if (event->buttons() != Qt::NoButton) {
        // Dragging the view: no readout in the way.
        rest_.stop();
        QToolTip::hideText();
        return;
    }
    // Restarting the single-shot timer puts the search off until 80 ms pass without a move.
    rest_.start();
}

void CursorReadout::show() {
    const QString text = textAt(position_);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(plot_->mapToGlobal(position_), text, plot_);
}

QString CursorReadout::textAt(const QPoint& position) const {
    const QCPAbstractPlottable* nearest = nullptr;
    int index = -1;
    double best = kReach;
    for (const PlotViewBox* view : {plot_->main_view, plot_->right_axis}) {
        for (QCPAbstractPlottable* curve : view->items()) {
            QVariant details;
            const double distance = curve->selectTest(position, false, &details);
            // Negative means no hit. best shrinks with each accepted curve, so at equal distances
            // the one tested later wins.
            if (distance < 0 || distance > best)
                continue;
            const QCPDataSelection selection = details.value<QCPDataSelection>();
            if (selection.isEmpty())
                continue;
            best = distance;
            nearest = curve;
            index = selection.dataRange().begin();
        }
    }
    return nearest ? describe_(nearest, index) : QString();
}

QString CursorReadout::valueText(double value, const QString& unit) {
    // NaN and infinity come back bare, without prefix or unit.
    if (!std::isfinite(value))
        return QString::number(value);
    const QString plain = plainUnitText(unit);
    if (plain.isEmpty())
        return QString::number(value, 'g', 4);
    const SIPrefix prefix = SIPrefix::forValue(value);
    return QStringLiteral("%1 %2%3").arg(QString::number(value * prefix.scale, 'g', 4), prefix.prefix, plain);
}
