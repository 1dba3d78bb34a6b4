#pragma once

#include "common/Records.h"
#include "plots/IVLPlot.h"
#include "views/IVSettings.h"
#include "views/TabView.h"

// The characterisation tab: sweep settings, a save panel with "Save Data", and the IVL plot whose
// own axis boxes choose the quantities.
class IVLView : public TabView {
    Q_OBJECT
public:
    explicit IVLView(QWidget* parent = nullptr);

    void resetPlot(const QList<int>& pixel_list, bool meas_light);
    void addCurve(const QString& pixel_str);
    // The growing record of the pixel being measured.
    void plotData(const PixelRecord& data);
    void changePlottedData(const ResultsByPixel& results);

    Controls* const ivl_controls;
    System* const ivl_system;
    DeviceSettings* const ivl_device;
    IVSettings* const ivl_settings;
    SaveDataSettings* const ivl_save;
    MessageText* const ivl_message;
    IVLPlot* const ivl_plot;

signals:
    // The plot's quantity on one of its axes was changed.
    void axis_signal();

protected:
    QString measurementSection() const override;
    SettingsDict::Section measurementSettings() const override;
    void setMeasurementSettings(const IniStore::Section& section) override;
    void enableMeasurementUI(bool enabled) override;
    void enablePlotUI(bool enabled) override;
};
