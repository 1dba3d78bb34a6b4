// Shows the main window with one of its menus open, or one of the information windows, or the
// Remote Status dialog with the status server on a loopback address other than 127.0.0.1 (so that
// it needs its token), and keeps it up until the process is ended; scripts/screenshots.sh
// photographs it.
// Usage: menu_preview file|help|about|license|remote-status
#include <QAction>
#include <QApplication>
#include <QTimer>

#include "WindowTestSetup.h"
#include "gui/MainWindow.h"
#include "presenters/MenuBarPresenter.h"
#include "presenters/RemoteStatusPresenter.h"
#include "status/StatusSettings.h"
#include "util/ZelvanRC.h"
#include "views/AboutDialog.h"
#include "views/LicenseDialog.h"
#include "views/MenuBarView.h"
#include "views/RemoteStatusDialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WindowTestSetup::identify();
    app.setStyleSheet(ZelvanRC::styleSheet());
    const QString what = app.arguments().value(1);
    if (what == QLatin1String("remote-status")) {
        StatusSettings settings = StatusSettings::load();
        settings.enabled = true;
        settings.address = QStringLiteral("127.0.0.76");
        settings.token = StatusSettings::ensureToken();
        settings.save();
    }

    MainWindow window;
    MenuBarView* menus = window.menuBarView();
    QTimer::singleShot(1000, &window, [&] {
        if (what == QLatin1String("file")) {
            menus->setActiveAction(menus->file_menu->menuAction());
            menus->file_menu->setActiveAction(menus->search_action);
        } else if (what == QLatin1String("help")) {
            menus->setActiveAction(menus->help_menu->menuAction());
            menus->help_menu->setActiveAction(menus->update_action);
        } else if (what == QLatin1String("about")) {
            window.menuBarPresenter()->showAbout();
            window.menuBarPresenter()->aboutDialog()->move(200, 150);
        } else if (what == QLatin1String("license")) {
            window.menuBarPresenter()->showLicense();
            window.menuBarPresenter()->licenseDialog()->move(200, 150);
        } else if (what == QLatin1String("remote-status")) {
            window.remoteStatusPresenter()->showDialog(&window);
            window.remoteStatusPresenter()->dialog()->move(200, 150);
        }
    });
    return app.exec();
}
