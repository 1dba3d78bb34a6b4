#include "views/Controls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "util/FileFunctions.h"
#include "util/ZelvanWidgets.h"
#include "views/PanelSupport.h"
#include "views/PlaceholderComboBox.h"

Controls::Controls(QWidget* parent)
    : QGroupBox(parent), start_btn(new GreenButton(QStringLiteral("Measure"))),
      stop_btn(new RedButton(QStringLiteral("Abort"))),
      save_set_btn(new BlueButton(QStringLiteral("Save Settings"))), settings_box(new PlaceholderComboBox),
      delete_btn(new DeleteButton) {
    start_btn->setObjectName(QStringLiteral("start_btn"));
    stop_btn->setObjectName(QStringLiteral("stop_btn"));
    save_set_btn->setObjectName(QStringLiteral("save_set_btn"));
    settings_box->setObjectName(QStringLiteral("settings_box"));
    settings_box->setPlaceholderText(QStringLiteral("No profile applied"));
    delete_btn->setObjectName(QStringLiteral("delete_btn"));

    // No label names the profile box. A combo box's accessible name is its current text on some
    // platforms, so the description carries the name as well.
    settings_box->setAccessibleName(QStringLiteral("Settings profile"));
    settings_box->setAccessibleDescription(QStringLiteral("Settings profile"));
    delete_btn->setAccessibleName(QStringLiteral("Delete profile"));
    // No address is listed before the first search has ended.
    start_btn->setEnabled(false);

    auto* grid = PanelSupport::panelGrid(this);
    grid->addWidget(start_btn, 0, 1);
    grid->addWidget(new QLabel, 0, 2); // keeps the third column's space free
    grid->addWidget(stop_btn, 1, 1);
    grid->addWidget(save_set_btn, 2, 1);
    grid->addWidget(delete_btn, 3, 0, Qt::AlignRight);
    grid->addWidget(settings_box, 3, 1);
    grid->setColumnStretch(1, 1);
    // The visual order, left to right: the delete button sits before the box it acts on.
    setTabOrder(save_set_btn, delete_btn);
    setTabOrder(delete_btn, settings_box);

    connect(settings_box, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { emit profile_signal(settings_box->itemText(index)); });
    connect(delete_btn, &QPushButton::clicked, this,
            [this] { emit delete_signal(settings_box->currentText()); });
}

void Controls::enableUI(bool enabled) {
    ui_enabled_ = enabled;
    start_btn->setEnabled(enabled && address_listed_);
    save_set_btn->setEnabled(enabled);
    settings_box->setEnabled(enabled);
    delete_btn->setEnabled(enabled);
}

void Controls::enableStart(bool enabled, const QString& why) {
    address_listed_ = enabled;
    start_btn->setEnabled(ui_enabled_ && enabled);
    start_btn->setToolTip(enabled ? QString() : why);
}

void Controls::setProfiles(const QStringList& profile_list, const QString& profile_name) {
    const QString lastUsed = FileFunctions::lastUsedProfile();
    settings_box->clear();
    if (profile_list.contains(lastUsed))
        settings_box->addItem(lastUsed);
    for (const QString& name : profile_list)
        if (name != lastUsed)
            settings_box->addItem(name);
    if (profile_name.isEmpty()) {
        settings_box->setCurrentIndex(-1); // no profile is applied: none is shown
        return;
    }
    // With a placeholder the box makes no entry current by itself: the first one, when the name is
    // not listed.
    const int index = settings_box->findText(profile_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    settings_box->setCurrentIndex(index >= 0 ? index : qMin(0, settings_box->count() - 1));
}
