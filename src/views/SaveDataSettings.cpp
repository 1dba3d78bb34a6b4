/*
 * Shows the save options and converts them to and from a settings section. The constructor takes
 * its starting values from the defaults, getSettings writes the three values under the keys that
 * setSettings reads, and the mode changes only the wording of the automatic saving row. The panel
 * neither opens a directory chooser nor saves data: it emits signals for both, and a chosen
 * directory comes back through setDirectory.
 */
#include "views/SaveDataSettings.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/PanelSupport.h"

namespace {
// Fetched by reference on each call, so no copy at namespace scope depends on the order in which
// static objects are initialised.
const QString& section() {
    return SettingsDefaults::SAVE;
}
} // namespace

SaveDataSettings::SaveDataSettings(const QString& meas_type, QWidget* parent)
    : QGroupBox(parent),
      directory_box(new DirectoryLineEdit(PanelSupport::initialText(section(), "directory"))),
      device_box(new SaveLineEdit(PanelSupport::initialText(section(), "device"))) {
    // Any mode other than "IV" gets the wording for saving during the run; there is no check for
    // an unknown mode.
    const bool iv = meas_type == QLatin1String("IV");
    const QString autoLabel =
        iv ? QStringLiteral("Save After Measurement") : QStringLiteral("Save During Measurement");

    auto* autoRow = new QGridLayout;
    autoRow->setSpacing(25);
    auto* label = new QLabel(autoLabel);
    // Any initial auto_save value other than 0 counts as on, the same test setSettings applies to
    // a stored value.
    const PanelSupport::RadioPair pair =
        PanelSupport::makeRadioPair(QStringLiteral("On"), QStringLiteral("Off"),
                                    PanelSupport::initialInteger(section(), "auto_save") != 0, autoLabel);
    auto_save_on = pair.first;
    auto_save_off = pair.second;
    label->setBuddy(pair.widget);
    autoRow->addWidget(label, 0, 0, Qt::AlignLeft);
    autoRow->addWidget(pair.widget, 0, 1);

    auto_save_on->setObjectName(QStringLiteral("auto_save_on"));
    auto_save_off->setObjectName(QStringLiteral("auto_save_off"));
    directory_box->setObjectName(QStringLiteral("directory_box"));
    device_box->setObjectName(QStringLiteral("device_box"));
    // The folder button inside the field takes no keyboard focus; the same action is reachable
    // from the field with Alt+Down, as a combo box opens its list.
    directory_box->open->setText(QStringLiteral("Choose Save Directory"));
    directory_box->open->setToolTip(QStringLiteral("Choose Save Directory (Alt+Down)"));
    directory_box->open->setShortcut(QKeySequence(QStringLiteral("Alt+Down")));
    // Limits the shortcut to when the field itself has the focus. A window-wide context would also
    // answer Alt+Down pressed elsewhere in the window.
    directory_box->open->setShortcutContext(Qt::WidgetShortcut);

    auto* grid = PanelSupport::panelGrid(this);
    grid->addLayout(autoRow, 0, 0, 1, 2);
    PanelSupport::addRow(grid, 1, QStringLiteral("Save Directory"), directory_box);
    PanelSupport::addRow(grid, 2, QStringLiteral("Device Label"), device_box);
    // Both tabs save what a run measured without saving: the characterisation results after the
    // run, the lifetime rows that were only shown.
    save_btn = new BlueButton(QStringLiteral("Save Data"));
    save_btn->setObjectName(QStringLiteral("save_btn"));
    grid->addWidget(save_btn, 3, 0, 1, 2);
    connect(save_btn, &QPushButton::clicked, this, &SaveDataSettings::save_data_signal);
    grid->setColumnStretch(1, 1);

    // The current text travels with the signal, so the receiver need not reach into the panel for
    // it. The field stays as it is until setDirectory is called.
    connect(directory_box->open, &QAction::triggered, this,
            [this] { emit directory_signal(directory_box->text()); });
}

SettingsDict::Section SaveDataSettings::getSettings() const {
    SettingsDict::Section values;
    // Written as 1 or 0 rather than as a boolean, because setSettings reads the key back as a
    // whole number.
    values.insert(QStringLiteral("auto_save"), auto_save_on->isChecked() ? 1 : 0);
    values.insert(QStringLiteral("directory"), directory_box->text());
    values.insert(QStringLiteral("device"), device_box->text());
    return values;
}

void SaveDataSettings::setSettings(const IniStore::Section& stored) {
    // Read before any widget is touched, so a ConversionError thrown here leaves the panel as it
    // was. The matching button is then checked, since checking one of an exclusive pair unchecks
    // the other, while unchecking one would not select its partner.
    const bool autoSave = PanelSupport::storedInteger(stored, section(), QStringLiteral("auto_save")) != 0;
    (autoSave ? auto_save_on : auto_save_off)->setChecked(true);
    directory_box->setText(PanelSupport::storedText(stored, section(), QStringLiteral("directory")));
    device_box->setText(PanelSupport::storedText(stored, section(), QStringLiteral("device")));
}

void SaveDataSettings::setDirectory(const QString& text) {
    directory_box->setText(text);
}

void SaveDataSettings::enableUI(bool enabled) {
    // Disabling the group box disables all its children, including the "Save Data" button.
    setEnabled(enabled);
}
