#pragma once

class BlueButton;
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
