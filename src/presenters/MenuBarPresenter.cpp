/*
 * Connects the menu actions either straight to a signal of this presenter, which leaves the work
 * to whoever listens, or to a slot here that opens the manual or an information window. The
 * start-up action's check mark is the only copy of the update switch in memory; readMenuConfig()
 * and writeMenuConfig() carry it from and to the settings store.
 */
#include "presenters/MenuBarPresenter.h"

#include <QAction>
#include <QDesktopServices>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include "util/Defaults.h"
#include "views/AboutDialog.h"
#include "views/LicenseDialog.h"
#include "views/MenuBarView.h"

MenuBarPresenter::MenuBarPresenter(MenuBarView* view, QObject* parent)
    : QObject(parent), view(view), license_dialog(std::make_unique<LicenseDialog>()),
      about_dialog(std::make_unique<AboutDialog>()) {
    setObjectName(QStringLiteral("menu_bar_presenter"));
    connect(view->search_action, &QAction::triggered, this, &MenuBarPresenter::search_signal);
    connect(view->resume_action, &QAction::triggered, this, &MenuBarPresenter::resume_signal);
    connect(view->switch_off_action, &QAction::triggered, this, &MenuBarPresenter::switch_off_signal);
    connect(view->exit_action, &QAction::triggered, this, &MenuBarPresenter::exit_signal);
    connect(view->update_action, &QAction::triggered, this, &MenuBarPresenter::update_signal);
    connect(view->manual_action, &QAction::triggered, this, &MenuBarPresenter::openManual);
    connect(view->license_action, &QAction::triggered, this, &MenuBarPresenter::showLicense);
    // The About window's own button leads to the same licence window as the menu, so both dialogs
    // must exist before the connections are made.
    connect(about_dialog->license_button, &QPushButton::clicked, this, &MenuBarPresenter::showLicense);
    connect(view->about_action, &QAction::triggered, this, &MenuBarPresenter::showAbout);
    connect(view->open_action, &QAction::triggered, this, &MenuBarPresenter::open_data_signal);
}

// Defined here, where both dialog classes are complete, as the unique_ptr members need to delete
// them.
MenuBarPresenter::~MenuBarPresenter() = default;

void MenuBarPresenter::setUpdateOnStartup(bool on) {
    view->start_up_action->setChecked(on);
}

int MenuBarPresenter::getUpdateOnStartup() const {
    return view->start_up_action->isChecked() ? 1 : 0;
}

void MenuBarPresenter::writeMenuConfig() {
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue(UPDATE_ON_STARTUP_KEY, getUpdateOnStartup());
    settings.endGroup();
}

bool MenuBarPresenter::readMenuConfig() {
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    // A key never written reads as 0, so the check at start-up stays off until the user turns it
    // on; a stored 1 gives true.
    const bool on = settings.value(UPDATE_ON_STARTUP_KEY, 0).toInt() != 0;
    settings.endGroup();
    setUpdateOnStartup(on);
    return on;
}

void MenuBarPresenter::openManual() {
    QDesktopServices::openUrl(QUrl(Defaults::MANUAL_PAGE));
}

void MenuBarPresenter::showLicense() {
    if (!license_dialog->isVisible())
        license_dialog->show();
}

void MenuBarPresenter::showAbout() {
    if (!about_dialog->isVisible())
        about_dialog->show();
}

void MenuBarPresenter::closeChildWindows() {
    license_dialog->close();
    about_dialog->close();
}
