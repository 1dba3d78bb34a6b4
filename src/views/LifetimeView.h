#pragma once

#include "status/StatusSnapshot.h"
#include "views/LiveFiguresTable.h"

#include "common/Records.h"
#include "plots/LifetimePlot.h"
#include "views/LifetimeSettings.h"
#include "views/TabView.h"

// The lifetime tab: lifetime settings (which also choose the plot's quantities), a save panel
// for saving during the run (and "Save Data" for the rows of a run without saving), and the
// lifetime plot.
class LifetimeView : public TabView {
    Q_OBJECT
public:
    explicit LifetimeView(QWidget* parent = nullptr);

    void resetPlot(const QList<int>& pixel_list);
    // One measurement cycle: pixel number -> point record.
    void plotData(const CycleRecord& data);
    // What the test's rules decided about a pixel, on its curves and legend entry.
    void markPixel(const PixelEvent& event);
    // The plot's primary and secondary quantities from left_axis_label and right_axis_label of the
    // LIFETIME section.
    void changePlotAxes(const SettingsDict::Section& lifetime);
    // The live figures of the test under way (or last run).
    void showFigures(const StatusSnapshot& status);

    Controls* const life_controls;
    System* const life_system;
    DeviceSettings* const life_device;
    LifetimeSettings* const life_settings;
    SaveDataSettings* const life_save;
    MessageText* const life_message;
    LifetimePlot* const life_plot;
    LiveFiguresTable* const life_figures;

protected:
    QString measurementSection() const override;
    SettingsDict::Section measurementSettings() const override;
    void setMeasurementSettings(const IniStore::Section& section) override;
    void enableMeasurementUI(bool enabled) override;
    void enablePlotUI(bool enabled) override;
    void addTrailingSettings(SettingsDict& settings) const override;
    void setTrailingSettings(const IniStore::Profile& profile) override;
    void settingsApplied() override;

private:
    bool pixels_changed_ = false; // while a profile is applied
};
