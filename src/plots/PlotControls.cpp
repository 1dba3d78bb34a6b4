/*
 * Builds the widgets around a plot view and places them. A view calls makePlotControls, and
 * makeQuantityBoxes if it offers a choice of quantities, then hands the results to layOutPlotView.
 * No signals are connected here, so the caller does that through the pointers it gets back.
 */
#include "plots/PlotControls.h"

#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include "plots/DoubleYPlot.h"
#include "plots/PlotSupport.h"
#include "util/ZelvanWidgets.h"

PlotControls makePlotControls(QWidget* parent) {
    PlotControls c{};
    c.reset_button = new BlueButton(QStringLiteral("Reset View"), parent);
    c.left_check = new QCheckBox(QStringLiteral("Show Primary Axis"), parent);
    // Set before the caller can connect anything, so the initial state triggers no handler.
    c.left_check->setChecked(true);
    c.right_check = new QCheckBox(QStringLiteral("Show Secondary Axis"), parent);
    c.right_check->setChecked(true);

    c.layout = new QHBoxLayout();
    // The stretch takes the spare width and so pushes the three controls to the right.
    c.layout->addStretch(1);
    c.layout->addWidget(c.reset_button);
    c.layout->addWidget(c.left_check);
    c.layout->addWidget(c.right_check);
    return c;
}

QuantityBoxes makeQuantityBoxes(QWidget* parent, const QString& primary, const QString& secondary) {
    QuantityBoxes boxes{new QComboBox(parent), new QComboBox(parent)};
    // The boxes have no label beside them; screen readers name a combo box after its current
    // text where it has one, so the description says which axis a box chooses for.
    for (auto [box, current, axis] :
         {std::tuple{boxes.left, primary, QStringLiteral("Primary Axis Units")},
          std::tuple{boxes.right, secondary, QStringLiteral("Secondary Axis Units")}}) {
        box->addItems(PlotQuantities::names());
        // Text that is not in the list is ignored, which leaves the box on its first entry.
        box->setCurrentText(current);
        box->setAccessibleName(axis);
        box->setAccessibleDescription(axis);
    }
    return boxes;
}

void layOutPlotView(QWidget* view, DoubleYPlot* plot, const PlotControls& controls,
                    const QuantityBoxes* boxes) {
    auto* layout = new QGridLayout(view);
    layout->addLayout(controls.layout, 0, 0);
    layout->addWidget(plot, 1, 0);
    if (boxes) {
        // Same grid cell as the plot, so the box lies over it; the alignment keeps it at its own
        // size instead of filling the cell.
        layout->addWidget(boxes->left, 1, 0, Qt::AlignBottom | Qt::AlignLeft);
        layout->addWidget(boxes->right, 1, 0, Qt::AlignBottom | Qt::AlignRight);
    }
}

void setUpPixelLegend(DoubleYPlot* plot) {
    // Otherwise each new graph would enter the legend by itself, next to the entries the views
    // add.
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
