#pragma once

#include <QPointer>

#include <qcustomplot.h>

// A legend entry showing a curve's line with a label of its own ("Pixel 3"), independent of the
// curve's name ("Pixel 3 Left").
class PixelLegendItem : public QCPAbstractLegendItem {
    Q_OBJECT
public:
    PixelLegendItem(QCPLegend* legend, QCPAbstractPlottable* plottable, const QString& label);

    QCPAbstractPlottable* plottable() const { return plottable_; }
    QString label() const { return label_; }
    void setLabel(const QString& label);

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    QPointer<QCPAbstractPlottable> plottable_;
    QString label_;
};
