#pragma once

class BlueButton;
class DoubleYPlot;
class QCheckBox;
class QGridLayout;
class QWidget;

// The controls both plot views lay over the top-right corner of their plot: "Reset View" and the
// two axis check boxes (checked), in a grid with a spacer that keeps them off the right axis.
struct PlotControls {
    BlueButton* reset_button;
    QCheckBox* left_check;
    QCheckBox* right_check;
    QGridLayout* layout; // not yet in any layout; the view places it
};

PlotControls makePlotControls(QWidget* parent);

// The pixel legend both plot views use: inside the main view, 5 px from its top-left corner, in
// the kit's colours, hidden until it has entries; curves are added to it by the views themselves.
void setUpPixelLegend(DoubleYPlot* plot);
