#pragma once

class BlueButton;
class DoubleYPlot;
class QCheckBox;
class QHBoxLayout;
class QWidget;

// The controls of both plot views: "Reset View" and the two axis check boxes (checked), in a row
// at the right that the views place above their plot. Laid over the plot they would hide the
// curves and the right axis, whose width changes with its tick labels during a run.
struct PlotControls {
    BlueButton* reset_button;
    QCheckBox* left_check;
    QCheckBox* right_check;
    QHBoxLayout* layout; // not yet in any layout; the view places it
};

PlotControls makePlotControls(QWidget* parent);

// The pixel legend both plot views use: inside the main view, 5 px from its top-left corner, in
// the kit's colours, hidden until it has entries; curves are added to it by the views themselves.
void setUpPixelLegend(DoubleYPlot* plot);
