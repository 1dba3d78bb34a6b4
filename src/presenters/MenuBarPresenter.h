#pragma once

#include <memory>

#include <QObject>
#include <QString>

class AboutDialog;
class LicenseDialog;
class MenuBarView;

// Gives the menu bar's actions their effects: six signals for the main window (search, resume,
// switch-off, exit, update check, the data viewer), the user manual in the browser, the licence and
// About windows, and the update-on-start-up switch kept in the per-user settings store.
class MenuBarPresenter : public QObject {
    Q_OBJECT

public:
    // Builds both information windows, hidden, and connects the view's actions.
    explicit MenuBarPresenter(MenuBarView* view, QObject* parent = nullptr);
    ~MenuBarPresenter() override;

    static inline const QString SETTINGS_GROUP = QStringLiteral("presenters.MenuBarPresenter");
    static inline const QString UPDATE_ON_STARTUP_KEY = QStringLiteral("update_on_startup");

    // The start-up switch is the start-up action's check mark: 1 checked, 0 not.
    void setUpdateOnStartup(bool on);
    int getUpdateOnStartup() const;
    // Store and restore the switch; readMenuConfig returns whether to check at start-up.
    void writeMenuConfig();
    bool readMenuConfig();

    // The manual in the user's web browser; whether one opens is not looked at.
    void openManual();
    // Show the window; one already shown is left as it is.
    void showLicense();
    void showAbout();
    // Closes the information windows, shown or not.
    void closeChildWindows();

    AboutDialog* aboutDialog() const { return about_dialog.get(); }
    LicenseDialog* licenseDialog() const { return license_dialog.get(); }

signals:
    void search_signal();
    // File > "Resume Interrupted Test...".
    void resume_signal();
    // File > "Switch System Off": the switch-off sequence to the selected system.
    void switch_off_signal();
    void exit_signal();
    void update_signal();
    // "Open Data Files...".
    void open_data_signal();

private:
    MenuBarView* view;
    // Top-level windows, so no widget parent: the presenter owns them.
    std::unique_ptr<LicenseDialog> license_dialog;
    std::unique_ptr<AboutDialog> about_dialog;
};
