// The main window's menu: its place in the window, Exit through the guarded close, the update
// check from the menu and at start-up, and the information windows closing with the window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QRunnable>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include "HeldTask.h"
#include "LoopbackHttpServer.h"
#include "QuarvelVersion.h"
#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "gui/MainWindow.h"
#include "gui/Startup.h"
#include "gui/UpdateCheck.h"
#include "presenters/MenuBarPresenter.h"
#include "util/Defaults.h"
#include "util/ZelvanWidgets.h"
#include "views/AboutDialog.h"
#include "views/DataViewer.h"
#include "views/IVLView.h"
#include "views/LicenseDialog.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"

namespace {

// Takes the URLs the program hands to the system's browser, so no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

const QString kAvailable310 = QStringLiteral(
    "<a href=\"https://www.zelvan.example/pages/software-drivers#quarvel\">Version 3.1.0 available, click to "
    "visit the downloads page</a>.");
const QString kUpToDate = QStringLiteral("Software is up to date.");
const QString kError = QStringLiteral("Error: Unable to check if software update is available");

class MainWindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowTestSetup::freshStart();
        saved_url = qgetenv("QUARVEL_UPDATE_URL");
        ASSERT_TRUE(server.listen());
        qputenv("QUARVEL_UPDATE_URL", server.url().toEncoded());
    }
    void TearDown() override { qputenv("QUARVEL_UPDATE_URL", saved_url); }

    // The messages the window's tab container has written to the tabs' logs.
    static QStringList messages(const QSignalSpy& spy) {
        QStringList texts;
        for (const QList<QVariant>& call : spy)
            texts << call.first().toString();
        return texts;
    }

    // The message logs of both tabs.
    static std::vector<MessageText*> logViews(MainWindow& window) {
        std::vector<MessageText*> views;
        for (QWidget* tab : {static_cast<QWidget*>(window.mainView()->ivl_view),
                             static_cast<QWidget*>(window.mainView()->lifetime_view)}) {
            const auto found = tab->findChildren<MessageText*>();
            EXPECT_EQ(found.size(), 1);
            views.push_back(found.value(0));
        }
        return views;
    }

    // Each tab's log holds the message once, as its last line; the update link points at the
    // downloads page.
    static void expectInBothLogs(MainWindow& window, const QString& message) {
        QTextDocument expected;
        expected.setHtml(message);
        const QString plain = expected.toPlainText();
        for (MessageText* log : logViews(window)) {
            ASSERT_NE(log, nullptr);
            const QString text = log->toPlainText();
            EXPECT_EQ(text.count(plain), 1) << text.toStdString();
            EXPECT_TRUE(text.trimmed().endsWith(plain)) << text.toStdString();
            if (message.contains("href")) {
                EXPECT_TRUE(log->toHtml().contains(Defaults::DOWNLOAD_PAGE));
            }
        }
    }

    QByteArray saved_url;
    LoopbackHttpServer server;
};

TEST_F(MainWindowMenuTest, MenuBarBelongsToTheWindow) {
    MainWindow window;
    ASSERT_NE(window.menuBarView(), nullptr);
    EXPECT_EQ(window.menuBar(), window.menuBarView());
    EXPECT_NE(window.findChild<MenuBarPresenter*>(), nullptr);
    EXPECT_EQ(window.findChild<QMenu*>("file_menu"), window.menuBarView()->file_menu);
    EXPECT_EQ(window.findChild<QMenu*>("help_menu"), window.menuBarView()->help_menu);
    EXPECT_FALSE(window.menuBarView()->start_up_action->isChecked());
    EXPECT_FALSE(window.updateCheck()->isRunning()); // no check at a first start
    // The window's status bar shows the status tip of the action selected in an open menu.
    ASSERT_NE(window.statusBar(), nullptr);
    MenuBarView* menus = window.menuBarView();
    menus->setActiveAction(menus->help_menu->menuAction());
    ASSERT_TRUE(TestSupport::waitFor([&] { return menus->help_menu->isVisible(); }));
    menus->help_menu->setActiveAction(menus->update_action);
    EXPECT_EQ(window.statusBar()->currentMessage(), "Check for updates to the software");
    QTest::keyClick(menus->help_menu, Qt::Key_Down);
    EXPECT_EQ(window.statusBar()->currentMessage(),
              "Set the software to automatically check for updates on startup");
    menus->help_menu->close();
}

struct ExitCase {
    const char* name;
    bool running;
    QMessageBox::StandardButton answer;
    bool shortcut; // Ctrl+Q instead of the menu entry
    bool closes;
};

class ExitTest : public MainWindowMenuTest, public ::testing::WithParamInterface<ExitCase> {};

// Exit closes every top-level window, the main window through its guarded close: a running
// measurement asks "Close?" first, and No keeps the window and the measurement.
TEST_P(ExitTest, GoesThroughTheGuardedClose) {
    const ExitCase c = GetParam();
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    MainWindow window;
    QStringList asked;
    window.setQuestionBox([&](QWidget*, const QString& title, const QString& text) {
        asked << title + "|" + text;
        if (c.answer == QMessageBox::Yes)
            release.store(true);
        return c.answer;
    });
    window.menuBarPresenter()->showAbout();
    ASSERT_TRUE(window.menuBarPresenter()->aboutDialog()->isVisible());
    if (c.running) {
        window.threadPool()->start(new HeldTask(release, finished, std::chrono::milliseconds(30)));
        ASSERT_TRUE(TestSupport::waitFor([&] { return window.threadPool()->activeThreadCount() > 0; }));
    }

    if (c.shortcut) {
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(TestSupport::waitFor([&] { return window.isActiveWindow(); }));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    } else {
        window.menuBarView()->exit_action->trigger();
    }

    EXPECT_EQ(window.isVisible(), !c.closes);
    if (c.running) {
        EXPECT_EQ(asked, QStringList{"Close?|Measurement is still running, close anyway?"});
    } else {
        EXPECT_TRUE(asked.isEmpty());
    }
    if (c.closes) {
        // The information windows close with it, and the window state was written.
        EXPECT_FALSE(window.menuBarPresenter()->aboutDialog()->isVisible());
        EXPECT_TRUE(QSettings().contains(QStringLiteral("MainWindow/maximised")));
        EXPECT_TRUE(QSettings().contains(QStringLiteral("presenters.MenuBarPresenter/update_on_startup")));
    }
    if (c.running) {
        EXPECT_EQ(finished.load(), c.closes);
        release.store(true);
        window.threadPool()->waitForDone();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ExitTest,
                         ::testing::Values(ExitCase{"Idle", false, QMessageBox::No, false, true},
                                           ExitCase{"IdleShortcut", false, QMessageBox::No, true, true},
                                           ExitCase{"RunningNo", true, QMessageBox::No, false, false},
                                           ExitCase{"RunningNoShortcut", true, QMessageBox::No, true, false},
                                           ExitCase{"RunningYes", true, QMessageBox::Yes, false, true}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.name);
                         });

// "Open Data Files..." shows the window's data viewer with its file dialog; closing the main
// window closes it and the information windows too.
TEST_F(MainWindowMenuTest, ClosingTheWindowClosesTheInformationWindowsAndTheDataViewer) {
    MainWindow window;
    window.menuBarView()->about_action->trigger();
    window.menuBarView()->license_action->trigger();
    window.menuBarView()->open_action->trigger();
    ASSERT_TRUE(window.menuBarPresenter()->aboutDialog()->isVisible());
    ASSERT_TRUE(window.menuBarPresenter()->licenseDialog()->isVisible());
    ASSERT_TRUE(window.dataViewer()->isVisible());
    ASSERT_NE(window.dataViewer()->fileDialog(), nullptr);
    EXPECT_TRUE(window.dataViewer()->fileDialog()->isVisible());
    EXPECT_EQ(window.dataViewer()->fileDialog()->fileMode(), QFileDialog::ExistingFiles);
    window.dataViewer()->fileDialog()->reject();
    ASSERT_TRUE(window.close());
    EXPECT_FALSE(window.menuBarPresenter()->aboutDialog()->isVisible());
    EXPECT_FALSE(window.menuBarPresenter()->licenseDialog()->isVisible());
    EXPECT_FALSE(window.dataViewer()->isVisible());
}

struct MenuCheckCase {
    const char* name;
    LoopbackHttpServer::Answer answer;
    const QString* message;
};

class MenuCheckTest : public MainWindowMenuTest, public ::testing::WithParamInterface<MenuCheckCase> {};

// "Check for updates" returns at once; the outcome's message follows in the logs.
TEST_P(MenuCheckTest, PutsTheOutcomeInTheLogs) {
    const MenuCheckCase c = GetParam();
    server.setAnswer(c.answer);
    MainWindow window;
    QSignalSpy logs(window.mainView(), &MainView::print_message_signal);
    window.menuBarView()->update_action->trigger();
    EXPECT_TRUE(window.updateCheck()->isRunning());
    ASSERT_TRUE(TestSupport::waitFor([&] { return !logs.isEmpty(); }));
    EXPECT_EQ(messages(logs), QStringList{*c.message});
    expectInBothLogs(window, *c.message);
    EXPECT_EQ(server.requests(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuCheckTest,
    ::testing::Values(MenuCheckCase{"Available", {200, "v3.1.0\n"}, &kAvailable310},
                      MenuCheckCase{"UpToDate", {200, QUARVEL_VERSION_TEXT "\n"}, &kUpToDate},
                      MenuCheckCase{"NotFound", {404, "3.1.0"}, &kError}),
    [](const ::testing::TestParamInfo<MenuCheckCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowMenuTest, NoNetworkGivesTheErrorAndTheWindowGoesOn) {
    qputenv("QUARVEL_UPDATE_URL", LoopbackHttpServer::refusingUrl().toEncoded());
    MainWindow window;
    QSignalSpy logs(window.mainView(), &MainView::print_message_signal);
    window.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !logs.isEmpty(); }));
    EXPECT_EQ(messages(logs), QStringList{kError});
    expectInBothLogs(window, kError);
    EXPECT_TRUE(window.isVisible());
    // The menu still works afterwards.
    window.menuBarView()->about_action->trigger();
    EXPECT_TRUE(window.menuBarPresenter()->aboutDialog()->isVisible());
    window.menuBarPresenter()->closeChildWindows();
}

// While a server keeps the check waiting the window's events keep flowing; the time limit ends
// the check with the error message.
TEST_F(MainWindowMenuTest, WindowStaysResponsiveWhileTheServerIsSilent) {
    server.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    MainWindow window;
    window.updateCheck()->setTimeLimit(std::chrono::milliseconds(500));
    QSignalSpy logs(window.mainView(), &MainView::print_message_signal);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        window.repaint();
    });
    ticker.start(10);
    window.menuBarView()->update_action->trigger();
    EXPECT_TRUE(logs.isEmpty());
    ASSERT_TRUE(TestSupport::waitFor([&] { return server.requests() == 1; }));
    // Asking again while it waits starts nothing more.
    window.menuBarView()->update_action->trigger();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !logs.isEmpty(); }));
    EXPECT_GE(ticks, 3); // a blocked thread would see at most one, after the wait
    TestSupport::waitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(messages(logs), QStringList{kError});
    EXPECT_EQ(server.requests(), 1);
}

// The switch set from the menu, the program closed and started again: the check starts during
// the window's construction and its message reaches the logs after start-up.
TEST_F(MainWindowMenuTest, StartupCheckAfterARestart) {
    server.setAnswer({200, "v3.1.0\r\n"});
    {
        MainWindow first;
        EXPECT_FALSE(first.updateCheck()->isRunning());
        first.menuBarView()->start_up_action->trigger();
        ASSERT_TRUE(first.close());
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("presenters.MenuBarPresenter/update_on_startup")).toInt(), 1);
    EXPECT_EQ(server.requests(), 0);

    MainWindow again;
    EXPECT_TRUE(again.menuBarView()->start_up_action->isChecked());
    EXPECT_TRUE(again.updateCheck()->isRunning());
    QSignalSpy logs(again.mainView(), &MainView::print_message_signal);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !logs.isEmpty(); }));
    EXPECT_EQ(messages(logs), QStringList{kAvailable310});
    expectInBothLogs(again, kAvailable310);
    EXPECT_EQ(server.requests(), 1);

    // Switched off again: the next start makes no request.
    again.menuBarView()->start_up_action->trigger();
    ASSERT_TRUE(again.close());
    MainWindow third;
    EXPECT_FALSE(third.updateCheck()->isRunning());
    TestSupport::waitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests(), 1);
}

// The program's own start-up with the switch on: the check starts while the splash screen is up
// and the main window is built, and its message is in both logs once start-up is over.
TEST_F(MainWindowMenuTest, StartupSequenceRunsTheCheck) {
    server.setAnswer({200, "3.0.10\n"});
    QSettings().setValue(QStringLiteral("presenters.MenuBarPresenter/update_on_startup"), 1);
    MainWindow* built = nullptr;
    bool running_at_construction = false;
    const int status = Startup::run(
        *qobject_cast<QApplication*>(QCoreApplication::instance()),
        [&] {
            auto window = std::make_unique<MainWindow>();
            built = window.get();
            running_at_construction = window->updateCheck()->isRunning();
            return window;
        },
        false,
        [&] {
            ASSERT_NE(built, nullptr);
            ASSERT_TRUE(TestSupport::waitFor([&] { return !built->updateCheck()->isRunning(); }));
            expectInBothLogs(
                *built,
                QStringLiteral("<a href=\"https://www.zelvan.example/pages/software-drivers#quarvel\">"
                               "Version 3.0.10 available, click to visit the downloads page</a>."));
            built->close();
        });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(running_at_construction);
    EXPECT_EQ(server.requests(), 1);
}

// The update message's link, clicked in either tab's log, opens the downloads page in the browser.
TEST_F(MainWindowMenuTest, DownloadLinkOpensInTheBrowser) {
    server.setAnswer({200, "3.1.0"});
    UrlCatcher browser;
    MainWindow window;
    window.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !window.updateCheck()->isRunning(); }));
    int tab = 0;
    for (MessageText* log : logViews(window)) {
        ASSERT_NE(log, nullptr);
        window.mainView()->setCurrentIndex(tab++);
        ASSERT_TRUE(TestSupport::waitFor([&] { return log->isVisible(); }));
        const QTextBlock line = log->document()->lastBlock();
        QTextCursor cursor(log->document());
        cursor.setPosition(line.position() + line.text().indexOf(QStringLiteral("available")));
        const QPoint at = log->cursorRect(cursor).center();
        ASSERT_EQ(log->anchorAt(at), Defaults::DOWNLOAD_PAGE);
        const int before = int(browser.opened.size());
        QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(TestSupport::waitFor([&] { return browser.opened.size() > before; }));
        EXPECT_EQ(browser.opened.last(), QUrl(Defaults::DOWNLOAD_PAGE));
    }
    EXPECT_EQ(browser.opened.size(), 2);
}

// A window closed while its check waits goes away quietly.
TEST_F(MainWindowMenuTest, WindowDestroyedDuringACheck) {
    server.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    auto window = std::make_unique<MainWindow>();
    window->checkForUpdates();
    ASSERT_TRUE(TestSupport::waitFor([&] { return server.requests() == 1; }));
    ASSERT_TRUE(window->close());
    window.reset();
    TestSupport::waitFor([] { return false; }, std::chrono::milliseconds(100));
}

} // namespace

#include "MainWindowMenuTest.moc"
