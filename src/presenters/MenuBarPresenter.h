#pragma once

#include <memory>

#include <QObject>
#include <QString>

class AboutDialog;
class DataViewer;
class DataViewerPresenter;
class LicenseDialog;
class MenuBarView;

// Gives the menu bar's actions their effects: three signals for the main window (search, exit,
// update check), the data viewer, the user manual in the browser, the licence and About windows,
// and the update-on-start-up switch kept in the per-user settings store.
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
    // Shows the data viewer (raised when already open) and its file dialog.
    void showDataViewer();
    // Closes the information windows and the data viewer, shown or not.
    void closeChildWindows();

    AboutDialog* aboutDialog() const { return about_dialog.get(); }
    LicenseDialog* licenseDialog() const { return license_dialog.get(); }
    DataViewer* dataViewer() const { return data_viewer.get(); }
    DataViewerPresenter* dataViewerPresenter() const { return data_viewer_presenter.get(); }

signals:
    void search_signal();
    void exit_signal();
    void update_signal();

private:
    MenuBarView* view;
    // Top-level windows, so no widget parent: the presenter owns them.
    std::unique_ptr<LicenseDialog> license_dialog;
    std::unique_ptr<AboutDialog> about_dialog;
    std::unique_ptr<DataViewer> data_viewer;
    // Declared after the viewer, so it goes first: it waits for its readings and then lets go of
    // the viewer.
    std::unique_ptr<DataViewerPresenter> data_viewer_presenter;
};
