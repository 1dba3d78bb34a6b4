#include "views/LifetimeSettings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>

#include "common/Records.h"
#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/PanelSupport.h"

namespace {
const QString& section() {
    return SettingsDefaults::LIFETIME;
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
      right_axis_box(quantityBox(PanelSupport::initialText(section(), QStringLiteral("right_axis_label")))) {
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

    auto* grid = PanelSupport::panelGrid(this);
    PanelSupport::addRow(grid, 0, QStringLiteral("Duration (Hours)"), duration_box);
    PanelSupport::addRow(grid, 1, QStringLiteral("Interval (mins)"), interval_box);
    PanelSupport::addRow(grid, 2, QStringLiteral("Hold Voltage (V)"), hold_v_box);
    PanelSupport::addRow(grid, 3, QStringLiteral("Primary Axis Units"), left_axis_box);
    PanelSupport::addRow(grid, 4, QStringLiteral("Secondary Axis Units"), right_axis_box);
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
    for (QWidget* input : std::initializer_list<QWidget*>{duration_box, interval_box, hold_v_box,
                                                          left_axis_box, right_axis_box})
        input->setEnabled(enabled);
}
