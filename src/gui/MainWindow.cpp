#include "gui/MainWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "ZelvanDeviceFinder/ZelvanDeviceFinder.h"
#include "common/Logger.h"
#include "common/SlotGuard.h"
#include "gui/InstrumentQueries.h"
#include "gui/InterruptedRuns.h"
#include "gui/RunStatus.h"
#include "gui/UpdateCheck.h"
#include "gui/Version.h"
#include "models/IVLMeasurement.h"
#include "models/LifeMeasurement.h"
#include "plots/LifetimePlot.h"
#include "plots/PlotExport.h"
#include "presenters/DataViewerPresenter.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"
#include "presenters/MenuBarPresenter.h"
#include "presenters/RemoteStatusPresenter.h"
#include "runs/FileWriter.h"
#include "runs/RunControl.h"
#include "runs/SaveFlow.h"
#include "status/StatusSettings.h"
#include "util/Defaults.h"
#include "util/ZelvanRC.h"
#include "views/DataViewer.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/RemoteStatusDialog.h"

namespace {
const Logger logger(QStringLiteral("gui.MainWindow"));
} // namespace

MainWindow::MainWindow() {
    thread_pool = new QThreadPool(this);
    main_view = new MainView(this);
    menu_bar_view = new MenuBarView(this);
    menu_bar_presenter = new MenuBarPresenter(menu_bar_view, this);
    data_viewer = std::make_unique<DataViewer>();
    data_viewer_presenter = std::make_unique<DataViewerPresenter>(data_viewer.get());
    ivl_model = new IVLMeasurement(this);
    ivl_presenter = new IVLPresenter(*main_view->ivl_view, *ivl_model, *thread_pool, this);
    life_model = new LifeMeasurement(this);
    life_presenter = new LifePresenter(*main_view->lifetime_view, *life_model, *thread_pool, this);
    remote_status_presenter = new RemoteStatusPresenter(this);
    life_presenter->setStatusFeed(&remote_status_presenter->feed());
    ivl_presenter->setStatusFeed(&remote_status_presenter->feed());
    remote_status_presenter->setPlotDrawer(
        {[plot = main_view->lifetime_view->life_plot] { return PlotExport::vectorDrawing(plot->plot); },
         [plot = main_view->lifetime_view->life_plot] { return PlotExport::shown(plot->plot); }});
    // Off unless the user switched it on; a server that cannot start says why in the log and
    // in the dialog when it is opened next.
    remote_status_presenter->apply(StatusSettings::load());
    update_check = new UpdateCheck(this);
    instrument_queries = new InstrumentQueries(this);
    // The status bar also shows the menu's status tips, at its left.
    run_status = new RunStatus(statusBar());
    interrupted_runs =
        new InterruptedRuns(*this, *instrument_queries, *life_presenter, *main_view->lifetime_view, this);
    connectSignals();
    initUI();
    getDeviceAddresses();
    // Once the window is up: a lifetime test that a crash or a power cut ended is put to the user.
    QTimer::singleShot(0, interrupted_runs, &InterruptedRuns::check);
}

MainWindow::~MainWindow() {
    // A measurement task must not outlive the window whose objects it reports to. One still going
    // is stopped, not waited out, and the lifetime rows still on their way to the disk are written
    // before the presenters go.
    if (measurementRunning())
        logger.warning(QStringLiteral("The window goes while a measurement runs: stopping it"));
    if (!stopAndWait()) {
        // A writer job that does not return would hold the presenters' end for ever.
        reportUnwritten();
        std::_Exit(1);
    }
    delete instrument_queries;
    delete interrupted_runs;
    delete life_presenter;
    delete ivl_presenter;
}

// Every connection is guarded: a receiver that fails is reported and the sender carries on.
void MainWindow::connectSignals() {
    SlotGuard::connect(menu_bar_presenter, &MenuBarPresenter::search_signal, this,
                       &MainWindow::getDeviceAddresses);
    // Every top-level window is closed, this one through its guarded close (whose failures the
    // application's event delivery reports).
    connect(menu_bar_presenter, &MenuBarPresenter::exit_signal, this,
            [] { QApplication::closeAllWindows(); });
    SlotGuard::connect(menu_bar_presenter, &MenuBarPresenter::update_signal, this,
                       &MainWindow::checkForUpdates);
    SlotGuard::connect(menu_bar_view->remote_status_action, &QAction::triggered, this,
                       &MainWindow::showRemoteStatus);
    SlotGuard::connect(menu_bar_presenter, &MenuBarPresenter::open_data_signal, this,
                       &MainWindow::showDataViewer);
    SlotGuard::connect(update_check, &UpdateCheck::finished, this, &MainWindow::showUpdateOutcome);

    for (MeasurementPresenter* presenter : {static_cast<MeasurementPresenter*>(ivl_presenter),
                                            static_cast<MeasurementPresenter*>(life_presenter)}) {
        SlotGuard::connect(presenter, &MeasurementPresenter::start_signal, this,
                           &MainWindow::measurementStarted);
        SlotGuard::connect(presenter, &MeasurementPresenter::finish_signal, this,
                           &MainWindow::measurementFinished);
        SlotGuard::connect(presenter, &MeasurementPresenter::refresh_signal, this,
                           &MainWindow::getDeviceAddresses);
        SlotGuard::connect(presenter, &MeasurementPresenter::run_started_signal, run_status,
                           &RunStatus::runStarted);
        SlotGuard::connect(presenter, &MeasurementPresenter::run_next_signal, run_status, &RunStatus::next);
        SlotGuard::connect(presenter, &MeasurementPresenter::run_data_signal, run_status, &RunStatus::data);
        SlotGuard::connect(presenter, &MeasurementPresenter::finish_signal, run_status,
                           &RunStatus::runFinished);
    }
    SlotGuard::connect(ivl_presenter, &IVLPresenter::unsaved_signal, main_view, &MainView::setIVLUnsaved);
    SlotGuard::connect(ivl_presenter, &IVLPresenter::saved_signal, main_view, &MainView::setIVLSaved);
    SlotGuard::connect(life_presenter, &LifePresenter::unsaved_signal, main_view,
                       &MainView::setLifetimeUnsaved);
    SlotGuard::connect(life_presenter, &LifePresenter::saved_signal, main_view, &MainView::setLifetimeSaved);
    // Only the characterisation tab's address decides the riser: both tabs are filled from one
    // search, and a second lookup of the same board for the lifetime tab would only repeat it.
    SlotGuard::connect(ivl_presenter, &IVLPresenter::riser_signal, this, &MainWindow::getRiserID);
}

void MainWindow::initUI() {
    setWindowTitle(QStringLiteral("Zelvan Quarvel ") + Version::program().normalized());
    setWindowIcon(ZelvanRC::windowIcon());
    setCentralWidget(main_view);
    setMenuBar(menu_bar_view);
    setMinimumSize(MINIMUM_WIDTH, MINIMUM_HEIGHT);
    readWindowConfig();
}

QPoint MainWindow::centreWindow() const {
    const QSize window = sizeHint();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const double x = area.width() / 2.0 - window.width() / 2.0;
    const double y = area.height() / 2.0 - window.height() / 2.0;
    return {static_cast<int>(x), static_cast<int>(y)};
}

void MainWindow::writeWindowConfig() {
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue(QStringLiteral("maximised"), isMaximized());
    settings.setValue(QStringLiteral("pos"), pos());
    settings.setValue(QStringLiteral("geometry"), geometry());
    settings.setValue(QStringLiteral("active_tab"), main_view->currentIndex());
    settings.endGroup();
    menu_bar_presenter->writeMenuConfig();
}

void MainWindow::readWindowConfig() {
    const bool check_for_updates = menu_bar_presenter->readMenuConfig();
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    main_view->setCurrentIndex(settings.value(QStringLiteral("active_tab"), 0).toInt());
    if (settings.value(QStringLiteral("maximised"), true).toBool()) {
        showMaximized();
    } else {
        move(settings.value(QStringLiteral("pos"), centreWindow()).toPoint());
        // Both keys are always written together; without a stored geometry the window keeps the
        // size it has (its minimum) at the stored position.
        if (settings.contains(QStringLiteral("geometry")))
            setGeometry(settings.value(QStringLiteral("geometry")).toRect());
        show();
    }
    settings.endGroup();
    // At start-up the check begins while the splash screen is up; the fetch runs on while the
    // window comes up and is used, and its message reaches the logs when it ends.
    if (check_for_updates)
        checkForUpdates();
}

void MainWindow::setQuestionBox(QuestionBox box) {
    question_box = std::move(box);
}

QMessageBox::StandardButton MainWindow::ask(const QString& title, const QString& text) {
    if (question_box)
        return question_box(this, title, text);
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

bool MainWindow::unsavedData() const {
    const auto [ivl, lifetime] = main_view->getTabTitles();
    return ivl.contains(QLatin1Char('*')) || lifetime.contains(QLatin1Char('*'));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // During an unattended end nothing is asked: the end closes the program itself once the runs
    // have ended.
    if (ending_) {
        event->setAccepted(ended_);
        return;
    }
    // A save still on a writer thread decides whether data are unsaved (the rows of a running
    // lifetime test are left to the close's own wait).
    ivl_presenter->finishWriting();
    if (!life_presenter->running())
        life_presenter->finishWriting();
    QString title;
    QString text;
    // Only one question: while a measurement runs (or starts), unsaved data are not asked about.
    if (thread_pool->activeThreadCount() > 0 || ivl_presenter->running() || life_presenter->running()) {
        title = QStringLiteral("Close?");
        text = QStringLiteral("Measurement is still running, close anyway?");
    } else if (unsavedData()) {
        title = MeasurementPresenter::UNSAVED_DATA_TITLE;
        text = QStringLiteral("There is unsaved data, close anyway?");
    }
    if (title.isEmpty()) {
        writeWindowConfig();
        closeChildWindows();
        event->accept();
        return;
    }
    if (ask(title, text) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    writeWindowConfig();
    closeChildWindows();
    const bool written = stopAndWait();
    logger.info(QStringLiteral("Closed after confirmation: %1").arg(text));
    if (!written) {
        // The writer thread still holds a job (a sync on a hung network folder): it cannot be
        // taken down in order, so the process ends here, saying what is lost.
        reportUnwritten();
        std::_Exit(1);
    }
    event->accept();
}

bool MainWindow::measurementRunning() const {
    return ivl_presenter->running() || life_presenter->running() || thread_pool->activeThreadCount() > 0;
}

bool MainWindow::measurementDriving() const {
    return ivl_presenter->running() || life_presenter->driving() || thread_pool->activeThreadCount() > 0;
}

bool MainWindow::stopAndWait() {
    QElapsedTimer clock;
    clock.start();
    if (measurementRunning()) {
        stopMeasurements();
        // A model clears its stop request as its run begins, and a resumed test may still be read
        // back, so the request is repeated until the run has returned; the run's last signals (its
        // last cycle, its end) are handled meanwhile, and their rows go to the writer.
        while (measurementDriving() && !clock.hasExpired(std::chrono::milliseconds(END_BOUND).count())) {
            thread_pool->waitForDone(RunControl::STOP_REPEAT_MS);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            stopMeasurements();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    return writeWithin(clock);
}

bool MainWindow::writeWithin(const QElapsedTimer& clock) {
    const auto left = [&clock] {
        return std::max(std::chrono::milliseconds(0), std::chrono::milliseconds(END_BOUND) - END_MARGIN -
                                                          std::chrono::milliseconds(clock.elapsed()));
    };
    const bool ivl = ivl_presenter->finishWriting(left());
    const bool life = life_presenter->finishWriting(left());
    return ivl && life;
}

void MainWindow::reportUnwritten() const {
    const QString text = FileWriter::unwrittenText(ivl_presenter->unwritten() + life_presenter->unwritten());
    logger.error(text);
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

// Nobody is there to answer a question, so nothing is asked. The run is stopped from the event
// loop and watched there, where its last cycles and its end arrive, so the window goes on drawing
// meanwhile.
void MainWindow::endProgram(const QString& reason, int status) {
    if (ending_) {
        logger.info(QStringLiteral("%1 while the program ends: the stop is asked for again").arg(reason));
        stopMeasurements();
        return;
    }
    ending_ = true;
    end_status_ = status;
    end_clock_.start();
    logger.warning(QStringLiteral("%1: the program ends without asking").arg(reason));
    writeWindowConfig();
    closeChildWindows();
    if (measurementRunning()) {
        logger.info(QStringLiteral("Stopping the measurement as \"Abort\" does; waiting at most %1 s for its "
                                   "switch-off and its last rows")
                        .arg(END_BOUND.count()));
        stopMeasurements();
    }
    end_watch_.setInterval(RunControl::STOP_REPEAT_MS);
    connect(&end_watch_, &QTimer::timeout, this, &MainWindow::checkEnd, Qt::UniqueConnection);
    end_watch_.start();
    checkEnd();
}

void MainWindow::checkEnd() {
    if (ended_)
        return;
    if (!measurementDriving())
        finishEnd(true);
    else if (end_clock_.hasExpired(std::chrono::milliseconds(END_BOUND).count()))
        finishEnd(false);
}

void MainWindow::finishEnd(bool runsEnded) {
    end_watch_.stop();
    ended_ = true;
    if (!runsEnded)
        logger.error(QStringLiteral("The measurement has not ended %1 s after the stop: the program ends "
                                    "without waiting for it, and the instrument may still be switched on")
                         .arg(END_BOUND.count()));
    const bool written = writeWhatIsLeft();
    if (!written) {
        reportUnwritten();
        end_status_ = 1;
    } else {
        logger.info(QStringLiteral("Every row delivered is written; the program ends with status %1, %2 ms "
                                   "after it was asked to")
                        .arg(end_status_)
                        .arg(end_clock_.elapsed()));
    }
    emit programEnded(end_status_);
    if (!runsEnded || !written) {
        // The run's thread still uses the models this window owns, or the writer's thread still
        // holds a job, so the window cannot be taken down in order: the process ends here.
        std::_Exit(end_status_);
    }
    QCoreApplication::exit(end_status_);
}

bool MainWindow::writeWhatIsLeft() {
    if (!writeWithin(end_clock_))
        return false;
    // Nobody is there to press "Save Data": what either tab holds unsaved is saved as it would save
    // it, where the save panel names a folder and a label.
    struct Unsaved {
        MeasurementPresenter* presenter;
        SettingsDict settings;
        const char* what;
    };
    for (const Unsaved& tab :
         {Unsaved{ivl_presenter, main_view->ivl_view->getSettings(), "characterisation results"},
          Unsaved{life_presenter, main_view->lifetime_view->getSettings(), "lifetime rows"}}) {
        if (!tab.presenter->unsaved())
            continue;
        const QString what = QString::fromLatin1(tab.what);
        if (const QString problem = SaveFlow::checkSaveFields(tab.settings); !problem.isEmpty()) {
            logger.warning(QStringLiteral("Unsaved %1 are lost: %2").arg(what, problem));
            continue;
        }
        tab.presenter->saveData();
        if (!writeWithin(end_clock_))
            return false;
        if (!tab.presenter->unsaved())
            logger.info(
                QStringLiteral("Unsaved %1 saved to %2")
                    .arg(what, tab.settings.text(QStringLiteral("SAVE"), QStringLiteral("directory"))));
        else
            logger.warning(QStringLiteral("Unsaved %1 could not be saved").arg(what));
    }
    return true;
}

void MainWindow::showRemoteStatus() {
    remote_status_presenter->showDialog(this);
}

void MainWindow::closeChildWindows() {
    menu_bar_presenter->closeChildWindows();
    if (RemoteStatusDialog* dialog = remote_status_presenter->dialog())
        dialog->close();
    data_viewer->close();
}

void MainWindow::showDataViewer() {
    data_viewer->show();
    data_viewer->raise();
    data_viewer->activateWindow();
    data_viewer->chooseFiles();
}

void MainWindow::stopMeasurements() {
    ivl_presenter->stopMeasurement();
    life_presenter->stopMeasurement();
}

void MainWindow::measurementStarted() {
    ivl_presenter->setEnabled(false);
    life_presenter->setEnabled(false);
}

void MainWindow::measurementFinished() {
    ivl_presenter->setEnabled(true);
    life_presenter->setEnabled(true);
}

// The search runs on the query thread, the one started while the window is built too: probing
// every serial port and waiting for network answers takes a few hundred milliseconds (seconds for
// a port whose device stays silent), and the window answers meanwhile. Whether a run holds an
// instrument is looked at when the search comes to it, not when it is asked for: a run started in
// between is left alone too.
void MainWindow::getDeviceAddresses() {
    instrument_queries->ask([this, known = known_systems] {
        SearchNotes notes;
        const SearchResult found = findSMUs(&notes, known);
        return std::function<void()>([this, found, notes] {
            reportSearchNotes(notes);
            setDeviceAddresses(found);
        });
    });
}

// A maker's port this user may not open would otherwise look like no instrument at all: both tabs
// say so, once per search, in red.
void MainWindow::reportSearchNotes(const SearchNotes& notes) {
    for (const QString& message : notes.messages()) {
        main_view->ivl_view->printError(message.toHtmlEscaped());
        main_view->lifetime_view->printError(message.toHtmlEscaped());
    }
}

void MainWindow::setDeviceAddresses(const OrderedMap<int, QString>& addresses) {
    known_systems = addresses;
    ivl_presenter->setDeviceAddresses(addresses);
    life_presenter->setDeviceAddresses(addresses);
}

// The lookup's errors are not caught here: an address that cannot be opened or does not answer is
// reported as an unhandled error, and both tabs keep the riser id they had. An instrument that a
// run holds is not asked (neither now nor once the run has ended): its riser is the one last
// found there, if any.
void MainWindow::getRiserID(const QString& address) {
    instrument_queries->ask([this, address] {
        try {
            const std::optional<int> riser_id = riserUnlessHeld(address);
            return std::function<void()>([this, address, riser_id] {
                if (riser_id)
                    setRiserID(address, *riser_id);
                else if (const std::optional<int> known = ivl_presenter->riserAt(address))
                    setRiserID(address, *known);
            });
        } catch (...) {
            return std::function<void()>(
                [error = std::current_exception()] { std::rethrow_exception(error); });
        }
    });
}

void MainWindow::setRiserID(const QString& address, int riser_id) {
    ivl_presenter->noteRiser(address, riser_id);
    life_presenter->noteRiser(address, riser_id);
    ivl_presenter->setRiserID(riser_id);
    life_presenter->setRiserID(riser_id);
}

void MainWindow::checkForUpdates() {
    const QUrl url(Defaults::updateUrl());
    if (update_check->start(url, Version::program()))
        logger.info(QStringLiteral("Checking for updates at %1").arg(url.toDisplayString()));
    else
        logger.info(QStringLiteral("An update check is running already"));
}

void MainWindow::showUpdateOutcome(const UpdateOutcome& outcome) {
    switch (outcome.kind) {
    case UpdateOutcome::Kind::Available:
        logger.info(QStringLiteral("Update available: version %1").arg(outcome.version));
        main_view->updateAvailable(outcome.version);
        break;
    case UpdateOutcome::Kind::UpToDate:
        logger.info(QStringLiteral("Software is up to date (published version %1)").arg(outcome.version));
        main_view->noUpdateAvailable();
        break;
    case UpdateOutcome::Kind::Error:
        logger.warning(QStringLiteral("Update check failed: %1").arg(outcome.reason));
        main_view->updateError();
        break;
    }
}
