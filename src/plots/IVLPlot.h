#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QList>

#include "common/Records.h"
#include "plots/DoubleYPlot.h"

class BlueButton;
class IVLCurve;
class PlotMenu;
class QCPCurve;

// The characterisation plot: per pixel of a run a solid curve of the primary quantity (left
// axis) and a dashed one of the secondary quantity (right axis) against voltage. The curves keep
// the order of the points, so a hysteresis sweep draws its return leg back towards the start.
class IVLPlot : public QGroupBox {
    Q_OBJECT
public:
    struct CurvePair {
        QCPCurve* primary = nullptr;
        QCPCurve* secondary = nullptr;
        QString pixel_str;
    };

    explicit IVLPlot(QWidget* parent = nullptr);

    void resetPlot(const QList<int>& pixel_list, bool meas_light);
    void addCurve(const QString& pixel_str);
    void updatePlot(const PixelRecord& record);
    void changePlottedData(const ResultsByPixel& results);

    void updateLeftAxis(const QString& name);
    void updateRightAxis(const QString& name);
    void showHideLeft(bool show = true);
    void showHideRight(bool show = true);
    void resetView();
    void enableUI(bool enabled = true);

    const QList<CurvePair>& curves() const { return curves_; }
    // The cursor readout of a curve's point: pixel, voltage and both quantities as measured.
    QString readout(const QCPAbstractPlottable* curve, int index) const;
    QString primaryQuantity() const { return primary_; }
    QString secondaryQuantity() const { return secondary_; }
    bool measLight() const { return meas_light_; }
    int pixelTotal() const { return pixel_total_; }
    int curveIndex() const { return index_; }

    DoubleYPlot* plot;
    QComboBox* left_box;
    QComboBox* right_box;
    BlueButton* reset_button;
    QCheckBox* left_check;
    QCheckBox* right_check;
    PlotMenu* plot_menu;

signals:
    void axis_signal();

private:
    // Both return whether points were only appended.
    bool setCurveData(QCPCurve* curve, const PixelRecord& record, const QString& quantity);
    bool setPairData(int index, const PixelRecord& record);

    QList<CurvePair> curves_;
    QList<PixelRecord> records_; // what each pair draws, as measured
    bool meas_light_ = true;
    int pixel_total_ = 0;
    int index_ = -1;
    QString primary_;
    QString secondary_;
};
