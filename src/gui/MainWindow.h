#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include "common/OrderedMap.h"
#include "runs/RunControl.h"

class InstrumentQueries;
class InterruptedRuns;
class IVLMeasurement;
class IVLPresenter;
class LifeMeasurement;
class LifePresenter;
class MainView;
class DataViewer;
class DataViewerPresenter;
class MenuBarPresenter;
class RemoteStatusPresenter;
class MenuBarView;
class MeasurementPresenter;
class QThreadPool;
class RunStatus;
class UpdateCheck;
struct SearchNotes;
struct UpdateOutcome;

// The program's only main window. It owns the thread pool the measurements run on, the tab
// container, the measurement models and their presenters; it wires the presenters to each other and
// to itself, runs the instrument search and the riser lookup for both tabs, keeps its state in the
// per-user settings store and guards closing against running measurements and unsaved data.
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
    // The data viewer, a window of its own beside this one, and what opens its files.
    DataViewer* dataViewer() const { return data_viewer.get(); }
    DataViewerPresenter* dataViewerPresenter() const { return data_viewer_presenter.get(); }
    // Shows the data viewer (raised when already open) and its file dialog.
    void showDataViewer();
    UpdateCheck* updateCheck() const { return update_check; }
    // The active run's progress and time left, at the right of the status bar.
    RunStatus* runStatus() const { return run_status; }
    IVLPresenter* ivlPresenter() const { return ivl_presenter; }
    LifePresenter* lifePresenter() const { return life_presenter; }
    RemoteStatusPresenter* remoteStatusPresenter() const { return remote_status_presenter; }
    // Searches and riser lookups asked for after construction and not yet applied.
    InstrumentQueries* instrumentQueries() const { return instrument_queries; }
    // The lifetime tests found cut off at start-up, and the question about them.
    InterruptedRuns* interruptedRuns() const { return interrupted_runs; }

    // Asks a Yes/No question (No the default) and returns the answer. Tests replace it to answer
    // without a modal box; an empty function restores the default.
    using QuestionBox = std::function<QMessageBox::StandardButton(QWidget* parent, const QString& title,
                                                                  const QString& text)>;
    void setQuestionBox(QuestionBox box);

    // The whole of an unattended end (endProgram) and of a confirmed close is bound to this (the
    // runner's bound); past it the program ends without waiting for the run or the disk.
    static constexpr std::chrono::seconds END_BOUND = RunControl::END_BOUND;
    static constexpr std::chrono::milliseconds END_MARGIN = RunControl::END_MARGIN;

    // Whether a measurement runs on either tab (its last rows and its record's end included).
    bool measurementRunning() const;
    // Whether a run may still drive an instrument: until its worker has returned.
    bool measurementDriving() const;
    // endProgram has been asked for / has done its work.
    bool ending() const { return ending_; }
    bool ended() const { return ended_; }

public slots:
    void measurementStarted();
    void measurementFinished();
    void getDeviceAddresses();
    void getRiserID(const QString& address);
    // Starts the update check and returns at once; its outcome goes to both tabs' message logs
    // when the fetch ends. A check asked for while one runs is not started twice.
    void checkForUpdates();
    // Ends the program without asking anything, for what ends it from outside (a signal, the
    // session's end): a running measurement is stopped as "Abort" does, its switch-off and every
    // row it delivered are waited for, unsaved data of either tab are saved as "Save Data" would,
    // and the application then quits with `status`. Returns at once; the end is bound to
    // END_BOUND, and every step is logged. Asked again while ending, it only repeats the stop.
    void endProgram(const QString& reason, int status);

signals:
    // endProgram's work is done (the runs have ended and their rows are written, or the bound has
    // passed); the application quits right after.
    void programEnded(int status);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectSignals();
    void initUI();
    bool unsavedData() const;
    void closeChildWindows();
    void showRemoteStatus();
    void stopMeasurements();
    // Stops a run still going and waits for it, repeating the stop until it has ended; then
    // waits until every row is written. All within END_BOUND; false when something could not be
    // written by then.
    bool stopAndWait();
    // The rows still on their way to the disk, and characterisation results not yet saved, written
    // at the end of an unattended end, within what is left of END_BOUND since `clock` started.
    bool writeWhatIsLeft();
    bool writeWithin(const QElapsedTimer& clock);
    // What the tabs' writers still hold, to the log and standard error.
    void reportUnwritten() const;
    void checkEnd();
    void finishEnd(bool runsEnded);
    QMessageBox::StandardButton ask(const QString& title, const QString& text);
    void showUpdateOutcome(const UpdateOutcome& outcome);
    void setDeviceAddresses(const OrderedMap<int, QString>& addresses);
    void reportSearchNotes(const SearchNotes& notes);
    void setRiserID(const QString& address, int riser_id);

    QThreadPool* thread_pool = nullptr;
    MainView* main_view = nullptr;
    MenuBarView* menu_bar_view = nullptr;
    MenuBarPresenter* menu_bar_presenter = nullptr;
    // A top-level window, so no widget parent. The presenter is declared after the viewer, so it
    // goes first: it waits for its readings and then lets go of the viewer.
    std::unique_ptr<DataViewer> data_viewer;
    std::unique_ptr<DataViewerPresenter> data_viewer_presenter;
    IVLMeasurement* ivl_model = nullptr;
    IVLPresenter* ivl_presenter = nullptr;
    LifeMeasurement* life_model = nullptr;
    LifePresenter* life_presenter = nullptr;
    UpdateCheck* update_check = nullptr;
    RemoteStatusPresenter* remote_status_presenter = nullptr;
    InstrumentQueries* instrument_queries = nullptr;
    RunStatus* run_status = nullptr;
    InterruptedRuns* interrupted_runs = nullptr;
    QuestionBox question_box;
    // What the last search found: a system that a run holds keeps its entry without being asked
    // again.
    OrderedMap<int, QString> known_systems;

    // The unattended end: its status, since when it waits for the runs, and the timer that watches
    // them.
    bool ending_ = false;
    bool ended_ = false;
    int end_status_ = 0;
    QElapsedTimer end_clock_;
    QTimer end_watch_;
};
