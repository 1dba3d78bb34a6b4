// Shows the main window with one of its menus open, or one of the information windows, and keeps
// it up until the process is ended; scripts/screenshots.sh photographs it.
// Usage: menu_preview file|help|about|license
#include <QAction>
#include <QApplication>
#include <QTimer>

#include "WindowTestSetup.h"
#include "gui/MainWindow.h"
#include "presenters/MenuBarPresenter.h"
#include "util/ZelvanRC.h"
#include "views/AboutDialog.h"
#include "views/LicenseDialog.h"
#include "views/MenuBarView.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WindowTestSetup::identify();
    app.setStyleSheet(ZelvanRC::styleSheet());
    const QString what = app.arguments().value(1);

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
        }
    });
    return app.exec();
}
