#include "plots/PlotControls.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include "plots/DoubleYPlot.h"
#include "util/ZelvanWidgets.h"

PlotControls makePlotControls(QWidget* parent) {
    PlotControls c{};
    c.reset_button = new BlueButton(QStringLiteral("Reset View"), parent);
    c.left_check = new QCheckBox(QStringLiteral("Show Primary Axis"), parent);
    c.left_check->setChecked(true);
    c.right_check = new QCheckBox(QStringLiteral("Show Secondary Axis"), parent);
    c.right_check->setChecked(true);

    c.layout = new QHBoxLayout();
    c.layout->addStretch(1);
    c.layout->addWidget(c.reset_button);
    c.layout->addWidget(c.left_check);
    c.layout->addWidget(c.right_check);
    return c;
}

void setUpPixelLegend(DoubleYPlot* plot) {
    plot->setAutoAddPlottableToLegend(false);
    QCPLegend* legend = plot->legend;
    legend->setBorderPen(QPen(QColor(0x53, 0x56, 0x5A)));
    legend->setBrush(QColor(0xEB, 0xED, 0xF5));
    legend->setTextColor(DoubleYPlot::defaultForeground());
    legend->setVisible(false);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    plot->axisRect()->insetLayout()->setAutoMargins(QCP::msNone);
    plot->axisRect()->insetLayout()->setMargins(QMargins(5, 5, 5, 5));
}
