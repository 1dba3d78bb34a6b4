#include "gui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QThreadPool>
#include <QUrl>

#include "common/Logger.h"
#include "gui/UpdateCheck.h"
#include "gui/Version.h"
#include "presenters/MenuBarPresenter.h"
#include "util/Defaults.h"
#include "util/ZelvanRC.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"

namespace {
const Logger logger(QStringLiteral("gui.MainWindow"));
} // namespace

MainWindow::MainWindow() {
    thread_pool = new QThreadPool(this);
    main_view = new MainView(this);
    menu_bar_view = new MenuBarView(this);
    menu_bar_presenter = new MenuBarPresenter(menu_bar_view, this);
    update_check = new UpdateCheck(this);
    connectSignals();
    initUI();
    getDeviceAddresses();
}

MainWindow::~MainWindow() {
    // A measurement task must not outlive the window whose objects it reports to.
    thread_pool->waitForDone();
}

void MainWindow::connectSignals() {
    connect(menu_bar_presenter, &MenuBarPresenter::search_signal, this, &MainWindow::getDeviceAddresses);
    // Every top-level window is closed, this one through its guarded close.
    connect(menu_bar_presenter, &MenuBarPresenter::exit_signal, this,
            [] { QApplication::closeAllWindows(); });
    connect(menu_bar_presenter, &MenuBarPresenter::update_signal, this, &MainWindow::checkForUpdates);
    connect(update_check, &UpdateCheck::finished, this, &MainWindow::showUpdateOutcome);
}

void MainWindow::initUI() {
    setWindowTitle(QStringLiteral("Zelvan Quarvel ") + Version::program().normalized());
    setWindowIcon(ZelvanRC::windowIcon());
    setCentralWidget(main_view);
    setMenuBar(menu_bar_view);
    statusBar(); // where the menu's status tips show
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
    QString title;
    QString text;
    // Only one question: while a measurement runs, unsaved data are not asked about.
    if (thread_pool->activeThreadCount() > 0) {
        title = QStringLiteral("Close?");
        text = QStringLiteral("Measurement is still running, close anyway?");
    } else if (unsavedData()) {
        title = QStringLiteral("Unsaved Data");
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
    stopMeasurements();
    thread_pool->waitForDone();
    logger.info(QStringLiteral("Closed after confirmation: %1").arg(text));
    event->accept();
}

void MainWindow::closeChildWindows() {
    menu_bar_presenter->closeChildWindows();
}

void MainWindow::stopMeasurements() {}

void MainWindow::measurementStarted() {}

void MainWindow::measurementFinished() {}

// The instrument search and the riser lookup hand their results to both tabs.
void MainWindow::getDeviceAddresses() {}

void MainWindow::getRiserID(const QString& address) {
    Q_UNUSED(address)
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
