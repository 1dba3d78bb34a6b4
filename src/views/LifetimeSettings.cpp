#include "views/LifetimeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>

#include "common/Errors.h"
#include "common/Records.h"
#include "models/LifetimeRules.h"
#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/PanelSupport.h"

namespace {
const QString& section() {
    return SettingsDefaults::LIFETIME;
}

const QString& rulesSection() {
    return SettingsDefaults::RULES;
}

// "Off" for 0, else "LT95" ... "LT50" in the order of the levels.
QComboBox* stopAtBox() {
    auto* box = new QComboBox;
    box->addItem(QStringLiteral("Off"), 0);
    for (int level : LifetimeRules::kStopLevels)
        box->addItem(QStringLiteral("LT%1").arg(level), level);
    return box;
}

QComboBox* quantityBox(const QString& current) {
    auto* box = new QComboBox;
    box->addItems(Quantities::names());
    box->setCurrentText(current);
    return box;
}
} // namespace

LifetimeSettings::LifetimeSettings(QWidget* parent)
    : QGroupBox(parent), duration_box(new QDoubleSpinBox), interval_box(new QDoubleSpinBox),
      hold_v_box(new VoltSpinBox(PanelSupport::initialReal(section(), QStringLiteral("hold_v")))),
      left_axis_box(quantityBox(PanelSupport::initialText(section(), QStringLiteral("left_axis_label")))),
      right_axis_box(quantityBox(PanelSupport::initialText(section(), QStringLiteral("right_axis_label")))),
      stop_at_box(stopAtBox()), switch_out_box(new QCheckBox(QStringLiteral("Switch out failing pixels"))) {
    duration_box->setRange(0.0, 10000.0);
    duration_box->setDecimals(2);
    duration_box->setSingleStep(1.0);
    duration_box->setValue(PanelSupport::initialReal(section(), QStringLiteral("duration")));
    interval_box->setRange(0.0, 99.99);
    interval_box->setDecimals(2);
    interval_box->setSingleStep(1.0);
    interval_box->setValue(PanelSupport::initialReal(section(), QStringLiteral("interval")));

    duration_box->setObjectName(QStringLiteral("duration_box"));
    interval_box->setObjectName(QStringLiteral("interval_box"));
    hold_v_box->setObjectName(QStringLiteral("hold_v_box"));
    left_axis_box->setObjectName(QStringLiteral("left_axis_box"));
    right_axis_box->setObjectName(QStringLiteral("right_axis_box"));
    stop_at_box->setObjectName(QStringLiteral("stop_at_box"));
    switch_out_box->setObjectName(QStringLiteral("switch_out_box"));
    switch_out_box->setAccessibleName(switch_out_box->text());
    switch_out_box->setToolTip(QStringLiteral("A pixel of a multi-pixel test that shorts is no longer "
                                              "switched on, so the others keep their voltage"));
    stop_at_box->setToolTip(QStringLiteral(
        "A pixel whose luminance has stayed at or below this share of its start for three rows is "
        "switched out; the test ends when none remains"));

    auto* grid = PanelSupport::panelGrid(this);
    PanelSupport::addRow(grid, 0, QStringLiteral("Duration (Hours)"), duration_box);
    PanelSupport::addRow(grid, 1, QStringLiteral("Interval (mins)"), interval_box);
    PanelSupport::addRow(grid, 2, QStringLiteral("Hold Voltage (V)"), hold_v_box);
    PanelSupport::addRow(grid, 3, QStringLiteral("Primary Axis Units"), left_axis_box);
    PanelSupport::addRow(grid, 4, QStringLiteral("Secondary Axis Units"), right_axis_box);
    PanelSupport::addRow(grid, 5, QStringLiteral("Stop each pixel at"), stop_at_box);
    grid->addWidget(switch_out_box, 6, 1);
    setRules({});
    grid->setColumnStretch(1, 1);
}

SettingsDict::Section LifetimeSettings::getSettings() const {
    SettingsDict::Section values;
    values.insert(QStringLiteral("duration"), duration_box->value());
    values.insert(QStringLiteral("interval"), interval_box->value());
    values.insert(QStringLiteral("hold_v"), hold_v_box->value());
    values.insert(QStringLiteral("left_axis_label"), left_axis_box->currentText());
    values.insert(QStringLiteral("right_axis_label"), right_axis_box->currentText());
    return values;
}

void LifetimeSettings::setSettings(const IniStore::Section& stored) {
    using PanelSupport::storedReal;
    duration_box->setValue(storedReal(stored, section(), QStringLiteral("duration")));
    interval_box->setValue(storedReal(stored, section(), QStringLiteral("interval")));
    hold_v_box->setValue(storedReal(stored, section(), QStringLiteral("hold_v")));
}

SettingsDict::Section LifetimeSettings::getRules() const {
    return LifetimeRules{switch_out_box->isChecked(), stop_at_box->currentData().toInt()}.section();
}

void LifetimeSettings::setRules(const IniStore::Section& stored) {
    const int stop_at = PanelSupport::storedInteger(stored, rulesSection(), QStringLiteral("stop_at"));
    const int index = stop_at_box->findData(stop_at);
    if (index < 0)
        throw ConversionError(QStringLiteral("[%1] stop_at = %2: not one of 0, 95, 90, 80, 70 and 50")
                                  .arg(rulesSection())
                                  .arg(stop_at));
    const int switch_out = PanelSupport::storedInteger(stored, rulesSection(), QStringLiteral("switch_out"));
    stop_at_box->setCurrentIndex(index);
    switch_out_box->setChecked(switch_out != 0);
}

void LifetimeSettings::changeIntervalMin(const QList<int>& pixels) {
    if (pixels.size() > 1) {
        // Several pixels are never cycled back to back; QDoubleSpinBox raises a smaller value.
        interval_box->setMinimum(1.0);
    } else {
        interval_box->setMinimum(0.0);
        interval_box->setValue(0.0);
    }
}

void LifetimeSettings::enableUI(bool enabled) {
    for (QWidget* input :
         std::initializer_list<QWidget*>{duration_box, interval_box, hold_v_box, left_axis_box,
                                         right_axis_box, stop_at_box, switch_out_box})
        input->setEnabled(enabled);
}
