/*
 * Creates the plot's overlay controls and arranges them in a grid, leaving signal connections to
 * the caller.
 */
#include "views/PlotControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSpacerItem>

#include "util/ZelvanWidgets.h"

PlotControls makePlotControls(QWidget* parent) {
    PlotControls c{};
    c.reset_button = new BlueButton(QStringLiteral("Reset View"), parent);
    c.left_check = new QCheckBox(QStringLiteral("Show Primary Axis"), parent);
    c.left_check->setChecked(true);
    c.right_check = new QCheckBox(QStringLiteral("Show Secondary Axis"), parent);
    c.right_check->setChecked(true);

    c.layout = new QGridLayout();
    c.layout->addWidget(c.reset_button, 0, 0);
    c.layout->addWidget(c.left_check, 1, 0);
    c.layout->addWidget(c.right_check, 2, 0);
    // The spacer is alone in column 1 and keeps 70 px free to the right of the controls.
    c.layout->addItem(new QSpacerItem(70, 5), 0, 1);
    return c;
}
