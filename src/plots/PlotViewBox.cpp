/*
 * Keeps a list of plottables beside a key and a value axis and ties visibility to membership:
 * adding shows an item, removing or clearing hides it but does not delete it.
 */
#include "plots/PlotViewBox.h"

#include <qcustomplot.h>

PlotViewBox::PlotViewBox(QCPAxis* keyAxis, QCPAxis* valueAxis, QObject* parent)
    : QObject(parent), key_axis_(keyAxis), value_axis_(valueAxis) {}

void PlotViewBox::addItem(QCPAbstractPlottable* item) {
    if (!item || items_.contains(item))
        return;
    items_.append(item);
    item->setVisible(true);
}

void PlotViewBox::removeItem(QCPAbstractPlottable* item) {
    // An item not in the list keeps its visibility.
    if (items_.removeAll(item) > 0)
        item->setVisible(false);
}

void PlotViewBox::clear() {
    for (QCPAbstractPlottable* item : items_)
        item->setVisible(false);
    items_.clear();
}

bool PlotViewBox::contains(const QCPAbstractPlottable* item) const {
    return std::any_of(items_.begin(), items_.end(),
                       [item](const QCPAbstractPlottable* i) { return i == item; });
}
