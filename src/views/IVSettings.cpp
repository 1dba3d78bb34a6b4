/*
 * Holds the inputs of a voltage sweep and converts them to and from a settings section. The
 * constructor fills them from the initial values, getSettings reads them out and setSettings
 * writes stored ones back, all under the same keys, so a key changed in one place must change in
 * all three. The settle time also depends on the lux range, whose index sets its lower limit
 * through luxRangeChanged.
 */
#include "views/IVSettings.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QRadioButton>

#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/PanelSupport.h"

namespace {
const QString& section() {
    return SettingsDefaults::IVL;
}
} // namespace

IVSettings::IVSettings(QWidget* parent) : QGroupBox(parent) {
    using PanelSupport::initialInteger;
    using PanelSupport::initialReal;
    const QString measLight = QStringLiteral("Measure Luminance");
    const QString hysteresis = QStringLiteral("Hysteresis I-V");

    const PanelSupport::RadioPair light =
        PanelSupport::makeRadioPair(QStringLiteral("On"), QStringLiteral("Off"),
                                    initialInteger(section(), QStringLiteral("meas_light")) != 0, measLight);
    meas_light_on = light.first;
    meas_light_off = light.second;
    start_v_box = new VoltSpinBox(initialReal(section(), QStringLiteral("start_v")));
    end_v_box = new VoltSpinBox(initialReal(section(), QStringLiteral("end_v")));
    inc_v_box = new VoltSpinBox;
    // Precision comes before the value because a spin box rounds what it is given: 0.012 set at
    // two decimals would stay 0.01.
    inc_v_box->setDecimals(3);
    inc_v_box->setValue(initialReal(section(), QStringLiteral("inc_v")));
    settle_time_box = new QDoubleSpinBox;
    // The range also precedes the value, which is clamped to it: 150 would become 100.
    settle_time_box->setRange(0.0, 100.0);
    settle_time_box->setDecimals(3);
    settle_time_box->setSingleStep(0.001);
    settle_time_box->setValue(initialReal(section(), QStringLiteral("settle_time")));
    const PanelSupport::RadioPair hyst =
        PanelSupport::makeRadioPair(QStringLiteral("On"), QStringLiteral("Off"),
                                    initialInteger(section(), QStringLiteral("hysteresis")) != 0, hysteresis);
    hysteresis_on = hyst.first;
    hysteresis_off = hyst.second;

    meas_light_on->setObjectName(QStringLiteral("meas_light_on"));
    meas_light_off->setObjectName(QStringLiteral("meas_light_off"));
    start_v_box->setObjectName(QStringLiteral("start_v_box"));
    end_v_box->setObjectName(QStringLiteral("end_v_box"));
    inc_v_box->setObjectName(QStringLiteral("inc_v_box"));
    settle_time_box->setObjectName(QStringLiteral("settle_time_box"));
    hysteresis_on->setObjectName(QStringLiteral("hysteresis_on"));
    hysteresis_off->setObjectName(QStringLiteral("hysteresis_off"));

    auto* grid = PanelSupport::panelGrid(this);
    PanelSupport::addRow(grid, 0, measLight, light.widget);
    PanelSupport::addRow(grid, 1, QStringLiteral("Start Voltage (V)"), start_v_box);
    PanelSupport::addRow(grid, 2, QStringLiteral("End Voltage (V)"), end_v_box);
    PanelSupport::addRow(grid, 3, QStringLiteral("Voltage Increment (V)"), inc_v_box);
    PanelSupport::addRow(grid, 4, QStringLiteral("Voltage Settle Time (s)"), settle_time_box);
    PanelSupport::addRow(grid, 5, hysteresis, hyst.widget);
    grid->setColumnStretch(1, 1);
}

SettingsDict::Section IVSettings::getSettings() const {
    SettingsDict::Section values;
    // Only the On button is read; Off is taken as its opposite. The choice is stored as 1 or 0,
    // and loading treats any nonzero number as On.
    values.insert(QStringLiteral("meas_light"), meas_light_on->isChecked() ? 1 : 0);
    values.insert(QStringLiteral("start_v"), start_v_box->value());
    values.insert(QStringLiteral("end_v"), end_v_box->value());
    values.insert(QStringLiteral("inc_v"), inc_v_box->value());
    values.insert(QStringLiteral("settle_time"), settle_time_box->value());
    values.insert(QStringLiteral("hysteresis"), hysteresis_on->isChecked() ? 1 : 0);
    return values;
}

void IVSettings::setSettings(const IniStore::Section& stored) {
    using PanelSupport::storedInteger;
    using PanelSupport::storedReal;
    // The chosen button is checked rather than the other one unchecked, since Qt does not let
    // setChecked(false) clear the checked button of an exclusive group.
    const bool light = storedInteger(stored, section(), QStringLiteral("meas_light")) != 0;
    (light ? meas_light_on : meas_light_off)->setChecked(true);
    start_v_box->setValue(storedReal(stored, section(), QStringLiteral("start_v")));
    end_v_box->setValue(storedReal(stored, section(), QStringLiteral("end_v")));
    inc_v_box->setValue(storedReal(stored, section(), QStringLiteral("inc_v")));
    // The value is clamped to the minimum in force at this moment: with lux range index 2, a
    // stored 0.1 shows as 0.4.
    settle_time_box->setValue(storedReal(stored, section(), QStringLiteral("settle_time")));
    const bool hysteresis = storedInteger(stored, section(), QStringLiteral("hysteresis")) != 0;
    (hysteresis ? hysteresis_on : hysteresis_off)->setChecked(true);
}

void IVSettings::luxRangeChanged(int lux_range) {
    static constexpr double kMinimum[] = {0.0, 0.05, 0.4};
    // A combo box reports -1 when nothing is selected; the last minimum then stays, and the table
    // is not read out of bounds.
    if (lux_range < 0 || lux_range > 2)
        return;
    // QDoubleSpinBox raises a value below a new minimum to it and leaves a larger one alone.
    settle_time_box->setMinimum(kMinimum[lux_range]);
}

// Switches the inputs one by one, not the group box, so the row labels keep their look. Qt keeps a
// widget disabled this way even when its parent is enabled again, so enableUI(false) has to be
// undone by enableUI(true).
void IVSettings::enableUI(bool enabled) {
    // The list type is spelled out because the inputs are of different classes and need QWidget*
    // as their common type.
    for (QWidget* input :
         std::initializer_list<QWidget*>{meas_light_on, meas_light_off, start_v_box, end_v_box, inc_v_box,
                                         settle_time_box, hysteresis_on, hysteresis_off})
        input->setEnabled(enabled);
}
