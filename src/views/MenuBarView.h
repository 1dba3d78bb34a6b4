#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

// The main window's menu bar: "File" (the data viewer, instrument search, remote status, exit) and "Help"
// (user manual, update check and its start-up switch, licence, About). It only builds the menus; its
// presenter gives the actions their effects.
class MenuBarView : public QMenuBar {
    Q_OBJECT

public:
    explicit MenuBarView(QWidget* parent = nullptr);

    QMenu* file_menu = nullptr;
    QMenu* help_menu = nullptr;

    QAction* open_action = nullptr;
    QAction* search_action = nullptr;
    QAction* resume_action = nullptr;
    QAction* switch_off_action = nullptr;
    QAction* remote_status_action = nullptr;
    QAction* exit_action = nullptr;
    QAction* manual_action = nullptr;
    QAction* update_action = nullptr;
    QAction* start_up_action = nullptr;
    QAction* license_action = nullptr;
    QAction* about_action = nullptr;
};
