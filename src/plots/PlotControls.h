#pragma once

class BlueButton;
class DoubleYPlot;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QString;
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

// The boxes of a view that chooses its quantities on the plot itself, one per axis, listing every
// quantity with the given one current.
struct QuantityBoxes {
    QComboBox* left;
    QComboBox* right;
};

QuantityBoxes makeQuantityBoxes(QWidget* parent, const QString& primary, const QString& secondary);

// Lays a plot view out: the controls' row above the plot and, when there are any, the quantity
// boxes over the plot's bottom corners.
void layOutPlotView(QWidget* view, DoubleYPlot* plot, const PlotControls& controls,
                    const QuantityBoxes* boxes = nullptr);

// The pixel legend both plot views use: inside the main view, 5 px from its top-left corner, in
// the kit's colours, hidden until it has entries; curves are added to it by the views themselves.
void setUpPixelLegend(DoubleYPlot* plot);
