#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class QCPAbstractPlottable;
class QCPAxis;

// One view of a plot: a pair of axes and the curves drawn against them. A curve "in" the view is
// drawn; one taken out stays in the plot, keeps its data and can be put back at once. Both views
// of a DoubleYPlot share the x axis, so they always show the same x range.
class PlotViewBox : public QObject {
    Q_OBJECT
public:
    PlotViewBox(QCPAxis* keyAxis, QCPAxis* valueAxis, QObject* parent = nullptr);

    QCPAxis* keyAxis() const { return key_axis_; }
    QCPAxis* valueAxis() const { return value_axis_; }

    // Puts a curve into this view (it must have been created on this view's axes).
    void addItem(QCPAbstractPlottable* item);
    void removeItem(QCPAbstractPlottable* item);
    void clear();
    bool contains(const QCPAbstractPlottable* item) const;
    const QList<QCPAbstractPlottable*>& items() const { return items_; }

    // The area the view covers, in widget coordinates.
    QRect geometry() const { return geometry_; }
    void setGeometry(const QRect& rect) { geometry_ = rect; }

private:
    QCPAxis* key_axis_;
    QCPAxis* value_axis_;
    QList<QCPAbstractPlottable*> items_;
    QRect geometry_;
};
