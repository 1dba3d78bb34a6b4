/*
 * Builds two menus and their actions once, in the constructor, and keeps pointers to them in
 * public members. Each action goes through one helper that sets its icon, object name and status
 * tip and appends it to its menu. The order of the calls is therefore the order of the entries,
 * with separators added in between. Nothing is connected here, so an action has no effect until
 * other code listens to its triggered signal.
 */
#include "views/MenuBarView.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>

#include "util/IconFont.h"

namespace {

// Returns the action so that the caller can keep the pointer and add what only some entries need,
// such as a shortcut or a check mark.
QAction* makeAction(QMenu* menu, const char* object_name, const QString& text, const QIcon& icon,
                    const QString& status_tip) {
    // The menu is the parent and so deletes the action; addAction below only lists it and takes no
    // ownership.
    auto* action = new QAction(icon, text, menu);
    // The object name lets findChild reach the action independently of its visible text. It is
    // read as Latin-1, so names should stay plain ASCII.
    action->setObjectName(QString::fromLatin1(object_name));
    // Qt sends this text to the window's status bar while the pointer rests on the entry.
    action->setStatusTip(status_tip);
    menu->addAction(action);
    return action;
}

} // namespace

MenuBarView::MenuBarView(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("menu_bar_view"));
    using IconFont::Set;
    // The "coloured" icons follow the palette as it is now, so they match the menu's text.
    const QColor coloured = QGuiApplication::palette().color(QPalette::ButtonText);

    // The menu bar owns the menu that addMenu creates. The "&" marks the letter that opens it with
    // Alt.
    file_menu = addMenu(QStringLiteral("&File"));
    file_menu->setObjectName(QStringLiteral("file_menu"));
    open_action = makeAction(
        file_menu, "open_action", QStringLiteral("&Open Data Files..."),
        IconFont::icon(Set::MaterialDesign, QStringLiteral("folder-open-outline")),
        QStringLiteral("Open saved IVL and lifetime data files to compare them and read off their figures"));
    // The shortcut works without opening the menu, since the action belongs to a menu of the menu
    // bar.
    open_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    search_action = makeAction(file_menu, "search_action", QStringLiteral("&Search for Test Systems"),
                               IconFont::icon(Set::MaterialDesign, QStringLiteral("refresh")),
                               QStringLiteral("Search for connected Kandrel Systems over USB and Ethernet"));
    resume_action =
        makeAction(file_menu, "resume_action", QStringLiteral("&Resume Interrupted Test..."),
                   IconFont::icon(Set::MaterialDesign, QStringLiteral("play-circle-outline")),
                   QStringLiteral("Go on with a lifetime test whose resume found its system down"));
    switch_off_action = makeAction(
        file_menu, "switch_off_action", QStringLiteral("Switch System &Off"),
        IconFont::icon(Set::MaterialDesign, QStringLiteral("power")),
        QStringLiteral("Switch the selected system's output off, with its pixels and light sensors"));
    remote_status_action =
        makeAction(file_menu, "remote_status_action", QStringLiteral("Remote &Status..."),
                   IconFont::icon(Set::MaterialDesign, QStringLiteral("access-point-network")),
                   QStringLiteral("Watch tests from a browser and get notified when they end"));
    // Keeps Exit apart from the entries that act on data and systems.
    file_menu->addSeparator();
    exit_action = makeAction(file_menu, "exit_action", QStringLiteral("&Exit"),
                             IconFont::icon(Set::MaterialDesign, QStringLiteral("close-thick")),
                             QStringLiteral("Exit application"));
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    help_menu = addMenu(QStringLiteral("&Help"));
    help_menu->setObjectName(QStringLiteral("help_menu"));
    manual_action =
        makeAction(help_menu, "manual_action", QStringLiteral("&User Manual"),
                   IconFont::icon(Set::MaterialDesign, QStringLiteral("help-circle-outline"), coloured),
                   QStringLiteral("Open a browser to view the user manual"));
    help_menu->addSeparator();
    update_action =
        makeAction(help_menu, "update_action", QStringLiteral("Check for updates"),
                   IconFont::icon(Set::PhosphorBold, QStringLiteral("arrows-clockwise"), coloured),
                   QStringLiteral("Check for updates to the software"));
    // An empty icon, as this entry shows a check mark instead.
    start_up_action =
        makeAction(help_menu, "start_up_action", QStringLiteral("Check for updates on startup"), QIcon(),
                   QStringLiteral("Set the software to automatically check for updates on startup"));
    // Checkable actions flip their state when triggered, and this one starts unchecked; a stored
    // choice has to be put in with setChecked.
    start_up_action->setCheckable(true);
    help_menu->addSeparator();
    license_action =
        makeAction(help_menu, "license_action", QStringLiteral("&View License"),
                   IconFont::icon(Set::MaterialDesign, QStringLiteral("note-text-outline"), coloured),
                   QStringLiteral("View the software license"));
    about_action =
        makeAction(help_menu, "about_action", QStringLiteral("&About"),
                   IconFont::icon(Set::MaterialDesign, QStringLiteral("information-outline"), coloured),
                   QStringLiteral("View software information"));
}
