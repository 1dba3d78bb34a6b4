#pragma once

#include <functional>

#include <QMainWindow>
#include <QMessageBox>

class MainView;
class MenuBarPresenter;
class MenuBarView;
class QThreadPool;
class UpdateCheck;
struct UpdateOutcome;

// The program's only main window. It owns the thread pool the measurements run on and the tab
// container, keeps its state in the per-user settings store and guards closing against running
// measurements and unsaved data.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    static inline const QString SETTINGS_GROUP = QStringLiteral("MainWindow");
    static inline constexpr int MINIMUM_WIDTH = 1440;
    static inline constexpr int MINIMUM_HEIGHT = 960;

    // The point that centres the window's size hint on the primary screen's available area.
    QPoint centreWindow() const;

    void writeWindowConfig();
    void readWindowConfig();

    QThreadPool* threadPool() const { return thread_pool; }
    MainView* mainView() const { return main_view; }
    MenuBarView* menuBarView() const { return menu_bar_view; }
    MenuBarPresenter* menuBarPresenter() const { return menu_bar_presenter; }
    UpdateCheck* updateCheck() const { return update_check; }

    // Asks a Yes/No question (No the default) and returns the answer. Tests replace it to answer
    // without a modal box; an empty function restores the default.
    using QuestionBox = std::function<QMessageBox::StandardButton(QWidget* parent, const QString& title,
                                                                  const QString& text)>;
    void setQuestionBox(QuestionBox box);

public slots:
    void measurementStarted();
    void measurementFinished();
    void getDeviceAddresses();
    void getRiserID(const QString& address);
    // Starts the update check and returns at once; its outcome goes to both tabs' message logs
    // when the fetch ends. A check asked for while one runs is not started twice.
    void checkForUpdates();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectSignals();
    void initUI();
    bool unsavedData() const;
    void closeChildWindows();
    void stopMeasurements();
    QMessageBox::StandardButton ask(const QString& title, const QString& text);
    void showUpdateOutcome(const UpdateOutcome& outcome);

    QThreadPool* thread_pool = nullptr;
    MainView* main_view = nullptr;
    MenuBarView* menu_bar_view = nullptr;
    MenuBarPresenter* menu_bar_presenter = nullptr;
    UpdateCheck* update_check = nullptr;
    QuestionBox question_box;
};
