#pragma once

#include <QGroupBox>

#include "common/SettingsDict.h"
#include "util/IniStore.h"

class QDoubleSpinBox;
class QRadioButton;
class VoltSpinBox;

// The IVL section: whether light is measured, the sweep's voltages and settle time, hysteresis.
class IVSettings : public QGroupBox {
    Q_OBJECT
public:
    explicit IVSettings(QWidget* parent = nullptr);

    SettingsDict::Section getSettings() const;
    // Throws ConversionError at the first text that does not parse; the values set before it stay.
    void setSettings(const IniStore::Section& section);
    // The settle-time minimum of an illuminance range index (0 s, 0.05 s, 0.4 s); a value below a
    // new minimum rises to it, a lower minimum leaves the value alone. Other indexes change nothing.
    void luxRangeChanged(int lux_range);
    void enableUI(bool enabled = true);

    QRadioButton* meas_light_on;
    QRadioButton* meas_light_off;
    VoltSpinBox* start_v_box;
    VoltSpinBox* end_v_box;
    VoltSpinBox* inc_v_box;
    QDoubleSpinBox* settle_time_box;
    QRadioButton* hysteresis_on;
    QRadioButton* hysteresis_off;
};
