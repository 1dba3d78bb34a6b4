#pragma once

#include <QGroupBox>
#include <QList>

#include "common/SettingsDict.h"
#include "util/IniStore.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class VoltSpinBox;

// The LIFETIME section: duration, interval and hold voltage of the test, and the quantities of
// the lifetime plot's two axes; and the RULES section: the level at which each pixel's test stops
// and whether failing pixels are switched out.
class LifetimeSettings : public QGroupBox {
    Q_OBJECT
public:
    explicit LifetimeSettings(QWidget* parent = nullptr);

    SettingsDict::Section getSettings() const;
    // Sets duration, interval and hold voltage; the axis boxes keep their choice. Throws
    // ConversionError at the first text that does not parse; the values set before it stay.
    void setSettings(const IniStore::Section& section);
    // More than one pixel: minimum 1 minute, a smaller interval rises to it. One pixel or none:
    // minimum 0 and the interval is reset to 0.
    void changeIntervalMin(const QList<int>& pixels);
    void enableUI(bool enabled = true);

    // The RULES section.
    SettingsDict::Section getRules() const;
    // A key the section lacks takes its default; throws ConversionError for a text that does not
    // parse or a level the box does not offer.
    void setRules(const IniStore::Section& section);

    QDoubleSpinBox* duration_box;
    QDoubleSpinBox* interval_box;
    VoltSpinBox* hold_v_box;
    QComboBox* left_axis_box;
    QComboBox* right_axis_box;
    QComboBox* stop_at_box;    // "Off", then LT95 to LT50
    QCheckBox* switch_out_box; // "Switch out failing pixels"
};
