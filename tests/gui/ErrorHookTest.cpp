// The unhandled-error hook: errors escaping slots and event handlers, and the start-up sequence.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSplashScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <thread>

#include "LogRecords.h"
#include "SimulatorFixture.h"
#include "StderrCapture.h"
#include "TestSupport.h"
#include "ZelvanDeviceFinder/PortLister.h"
#include "ZelvanDeviceFinder/UsbIds.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "common/SlotGuard.h"
#include "gui/ErrorDialog.h"
#include "gui/ErrorHook.h"
#include "gui/InstrumentQueries.h"
#include "gui/LogSetup.h"
#include "gui/MainWindow.h"
#include "gui/Startup.h"
#include "util/Defaults.h"
#include "views/IVLView.h"
#include "views/MainView.h"

namespace {

struct SeenDialog {
    QString title;
    QString text;
    QString details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool hasWindowIcon = false;
    bool splashVisible = false;
};

// Replaces the modal run of the dialog by a look at it.
class HookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LogSetup::configureLogging());
        ErrorHook::setDialogRunner([this](ErrorDialog& dialog) {
            SeenDialog seen;
            seen.title = dialog.windowTitle();
            seen.text = dialog.text();
            seen.details = dialog.detailedText();
            seen.icon = dialog.icon();
            seen.buttons = dialog.standardButtons();
            seen.hasWindowIcon = !dialog.windowIcon().isNull();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QSplashScreen*>(w) && w->isVisible())
                    seen.splashVisible = true;
            dialogs.push_back(seen);
        });
    }
    void TearDown() override { ErrorHook::setDialogRunner({}); }

    QList<LogRecord> errorRecords() const {
        QList<LogRecord> errors;
        for (const auto& r : readLogRecords(LogSetup::logPath()))
            if (r.level == "ERROR")
                errors << r;
        return errors;
    }

    std::vector<SeenDialog> dialogs;
};

[[noreturn]] void failInDepth(int depth) {
    if (depth == 0)
        throw SerialPortError(std::string("Could not open port /dev/ttyACM7"));
    failInDepth(depth - 1);
}

TEST_F(HookTest, SlotErrorIsReportedOnceAndTheWindowStillResponds) {
    MainWindow window;
    window.setQuestionBox([](QWidget*, const QString&, const QString&) { return QMessageBox::Yes; });
    auto* failing = new QPushButton(QStringLiteral("Fail"), &window);
    auto* working = new QPushButton(QStringLiteral("Work"), &window);
    failing->setGeometry(10, 60, 100, 30);
    working->setGeometry(120, 60, 100, 30);
    QObject::connect(failing, &QPushButton::clicked, [] { failInDepth(3); });
    int worked = 0;
    QObject::connect(working, &QPushButton::clicked, [&] { ++worked; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return window.isVisible(); }));

    StderrCapture capture;
    QTest::mouseClick(failing, Qt::LeftButton);
    const QString stderrText = QString::fromLocal8Bit(capture.text());

    ASSERT_EQ(dialogs.size(), 1u);
    const SeenDialog& d = dialogs.front();
    EXPECT_EQ(d.title, "Zelvan Quarvel Error");
    EXPECT_EQ(d.text, "Zelvan Quarvel has encountered an unexpected error.\nIt has been logged in " +
                          LogSetup::logPath());
    EXPECT_EQ(d.icon, QMessageBox::Critical);
    EXPECT_EQ(d.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(d.hasWindowIcon);
    EXPECT_TRUE(d.details.endsWith("SerialPortError: Could not open port /dev/ttyACM7\n"))
        << d.details.toStdString();
    // The trace was captured where the error arose, so the throwing function is in it.
    EXPECT_TRUE(d.details.contains("failInDepth")) << d.details.toStdString();

    EXPECT_EQ(stderrText, d.details);

    const auto errors = errorRecords();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_GT(errors[0].message.count('\n'), 2);
    EXPECT_EQ(errors[0].message + "\n", d.details);

    // Still responsive: the next click runs its slot, and the same failure is reported again.
    QTest::mouseClick(working, Qt::LeftButton);
    EXPECT_EQ(worked, 1);
    QTest::mouseClick(failing, Qt::LeftButton);
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(errorRecords().size(), 2);
}

// The dialog names the file the report really went to: the per-user file when the shared one
// could not be created, and no file at all when none could be.
TEST_F(HookTest, DialogSaysWhereTheReportWent) {
    const QString shared = LogSetup::logPath();
    QFile::remove(shared);
    ASSERT_TRUE(QDir().mkdir(shared)); // stands in for another user's file
    ASSERT_TRUE(LogSetup::configureLogging());
    QDir().rmdir(shared);
    ErrorHook::except_hook(ErrorReport::fromException(IOError(std::string("first"))));
    Logger::shutdown();
    ErrorHook::except_hook(ErrorReport::fromException(IOError(std::string("second"))));
    ASSERT_TRUE(LogSetup::configureLogging());

    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].text, "Zelvan Quarvel has encountered an unexpected error.\nIt has been logged in " +
                                   LogSetup::userLogPath());
    EXPECT_EQ(dialogs[1].text,
              "Zelvan Quarvel has encountered an unexpected error.\nIt could not be logged: no "
              "log file could be created.");
}

TEST_F(HookTest, QueuedCallErrorAndUnknownErrorKind) {
    QTimer::singleShot(0, [] { throw ConversionError(std::string("could not convert 'abc' to float")); });
    QTimer::singleShot(0, [] { throw 42; });
    bool after = false;
    QTimer::singleShot(0, [&] { after = true; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return after; }));
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(dialogs[0].details.endsWith("ConversionError: could not convert 'abc' to float\n"));
    EXPECT_TRUE(dialogs[1].details.endsWith("UnknownError: An error of unknown kind was raised.\n"));
}

// The real modal run: the dialog blocks the hook until it is dismissed.
TEST(HookModal, DialogRunsModallyUntilDismissed) {
    ErrorHook::setDialogRunner({});
    QString seenTitle;
    bool dismissed = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<ErrorDialog*>(QApplication::activeModalWidget())) {
            seenTitle = dialog->windowTitle();
            dialog->button(QMessageBox::Ok)->click();
        }
    });
    closer.start();
    QTimer::singleShot(0, [&] {
        try {
            throw IOError(std::string("disk gone"));
        } catch (...) {
            ErrorHook::reportException(std::current_exception());
        }
        dismissed = true;
    });
    ASSERT_TRUE(TestSupport::waitFor([&] { return dismissed; }));
    EXPECT_EQ(seenTitle, "Zelvan Quarvel Error");
}

TEST_F(HookTest, StartUpFailureReportsOverTheSplashAndEndsWithoutTheEventLoop) {
    // Start-up itself processes events; only a running event loop counts.
    bool loopEntered = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QThread::currentThread()->loopLevel() > 0) {
            loopEntered = true;
            QApplication::exit(0);
        }
    });
    watch.start();
    StderrCapture capture;
    const int status = Startup::run(*qApp, []() -> std::unique_ptr<QWidget> {
        throw SettingsError(std::string("broken while building the window"));
    });
    const QString stderrText = QString::fromLocal8Bit(capture.text());
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(loopEntered);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].splashVisible);
    EXPECT_TRUE(stderrText.endsWith("SettingsError: broken while building the window\n"));
    EXPECT_EQ(errorRecords().size(), 1);
    // The splash went away with the failed start.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QSplashScreen*>(w) && w->isVisible());
}

// Errors outside the event loop's reach end the process through the terminate handler, which
// still writes the report.
TEST(HookDeathTest, ErrorEscapingAThreadIsReportedBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ErrorHook::install();
            std::thread([] { throw ConnectionError(std::string("connection reset")); }).join();
        },
        "ConnectionError: connection reset");
}

} // namespace

namespace {

// A guarded connection: the failing receiver is reported once, the emit returns normally, and the
// receivers connected after it still run.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(const QString& text);
};

class FailingReceiver : public QObject {
public:
    void take(const QString& text) {
        seen << text;
        failInDepth(2);
    }
    QStringList seen;
};

TEST_F(HookTest, AGuardedDirectConnectionReportsTheFailureAndTheEmitterCarriesOn) {
    ErrorHook::install();
    Emitter emitter;
    FailingReceiver failing;
    SlotGuard::connect(&emitter, &Emitter::fired, &failing, &FailingReceiver::take);
    QStringList later;
    QObject::connect(&emitter, &Emitter::fired, [&](const QString& text) { later << text; });

    StderrCapture capture;
    bool returned = false;
    emit emitter.fired(QStringLiteral("one"));
    returned = true;
    const QString stderrText = QString::fromLocal8Bit(capture.text());

    EXPECT_TRUE(returned);
    EXPECT_EQ(failing.seen, QStringList{"one"});
    EXPECT_EQ(later, QStringList{"one"});
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].details.endsWith("SerialPortError: Could not open port /dev/ttyACM7\n"));
    EXPECT_EQ(stderrText, dialogs[0].details);
    EXPECT_EQ(errorRecords().size(), 1);
}

// The riser lookup of a system that answers it with nonsense fails after the search the window
// starts as it is built: the failure is reported, and the window stays up and keeps its lists.
TEST_F(HookTest, ARiserLookupFailingWhileTheWindowIsBuiltIsReportedAndStartUpGoesOn) {
    ErrorHook::install();
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    SimulatorFixture sim;
    SimulatorFixture::Options options;
    options.mode = SimulatorFixture::Mode::Serial;
    options.args = QStringList{"--fault", "garbage", "--fault-match", "smartio get rbid"};
    ASSERT_TRUE(sim.start(options)) << sim.lastError().toStdString();
    PortLister::Scoped ports(std::make_shared<FixedPortLister>(QList<SerialPortEntry>{
        SerialPortEntry{sim.serialPath(), ZelvanIds::kZelvanVendorId, SMU_PIDS.front()}}));

    StderrCapture capture;
    std::unique_ptr<MainWindow> window;
    ASSERT_NO_THROW(window = std::make_unique<MainWindow>());
    // The search, then the riser lookup its list sets off, each ask the query thread in turn.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return !dialogs.empty() && window->instrumentQueries()->pending() == 0; }));
    const QString stderrText = QString::fromLocal8Bit(capture.text());

    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->mainView()->ivl_view->ivl_system->address_box->findText(sim.serialPath()), -1);
    ASSERT_GE(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].details.contains("ConversionError: The riser board id reply"))
        << dialogs[0].details.toStdString();
    EXPECT_TRUE(stderrText.contains(dialogs[0].details));
    EXPECT_EQ(errorRecords().size(), int(dialogs.size()));
    // Both tabs keep the riser id they had: the eight boxes of no riser.
    EXPECT_TRUE(window->mainView()->ivl_view->ivl_device->pixel_boxes[7]->isEnabled());
    EXPECT_FALSE(window->mainView()->ivl_view->ivl_device->pixel_boxes[8]->isEnabled());
}

} // namespace

#include "ErrorHookTest.moc"
