#pragma once

#include <optional>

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
    // Sets duration, interval and hold voltage; the axis boxes keep their choice. The stored
    // interval becomes the chosen one; the tab adapts it to the pixel selection afterwards
    // (changeIntervalMin). Throws ConversionError at the first text that does not parse; the
    // values set before it stay.
    void setSettings(const IniStore::Section& section);
    // More than one pixel: minimum 1 minute, and a chosen interval below it is shown raised to it,
    // with a note. One pixel or none: minimum 0, and the chosen interval is shown again. The
    // interval the user (or a profile) chose is kept through every change of the selection.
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

signals:
    // A value the panel changed by itself, saying from what to what and why (for the message log).
    void note_signal(const QString& text);

protected:
    // Catches an interval typed below the minimum before the box puts its previous value back.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void intervalEdited(double value);
    void intervalEditingFinished();
    // Shows the chosen interval, or the minimum when it lies below, noting the change.
    void showChosenInterval();
    // Changes the box without taking its value as the user's choice.
    void setIntervalQuietly(double value);

    double chosen_interval_;
    bool adapting_ = false;             // the panel itself is changing the box
    bool corrected_ = false;            // the box shows the minimum instead of the chosen interval
    std::optional<double> typed_below_; // typed and refused by the box's minimum, until committed
};
