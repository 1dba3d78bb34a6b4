// The main window shell: identity, stored window state, centring and the guarded close.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QRunnable>
#include <QScreen>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include "HeldTask.h"
#include "QuarvelVersion.h"
#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "gui/MainWindow.h"
#include "views/MainView.h"

namespace {

using MainWindowTest = FreshWindowTest;

// The test calls no show() itself, so the visible and maximised checks hold only if the
// constructor shows the window.
TEST_F(MainWindowTest, FirstStartOpensMaximisedOnTheFirstTab) {
    MainWindow window;
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.mainView()->currentIndex(), 0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zelvan Quarvel " QUARVEL_VERSION_TEXT));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.minimumSize(), QSize(1440, 960));
    EXPECT_EQ(window.centralWidget(), window.mainView());
    // The ampersands are Qt mnemonics (Alt+C and Alt+L here), and getTabTitles() returns them
    // unstripped, so a renamed tab or a moved shortcut fails here.
    EXPECT_EQ(window.mainView()->getTabTitles(),
              std::make_pair(QString("&Characterisation"), QString("&Lifetime")));
}

// Two windows run one after the other on the same settings. The inner scope destroys the first, so
// the second can take its state only from what close() wrote.
TEST_F(MainWindowTest, StateWrittenOnCloseIsRestoredAtTheNextStart) {
    // Larger than the minimum size of 1440 x 960 in both directions; a smaller rectangle would be
    // grown by Qt and could not come back unchanged.
    const QRect stored(37, 41, 1500, 1000);
    {
        MainWindow window;
        // A first start is maximised, so the window has to be made normal before a geometry of its
        // own can be set.
        window.showNormal();
        window.setGeometry(stored);
        window.mainView()->setCurrentIndex(1);
        // Everything below reads what a successful close writes, so a refused close ends the test
        // here.
        ASSERT_TRUE(window.close());
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    EXPECT_FALSE(settings.value("maximised").toBool());
    // QWidget::geometry() leaves out the window frame, so the rectangle can be compared exactly on
    // any platform. For "pos" only its presence is checked.
    EXPECT_EQ(settings.value("geometry").toRect(), stored);
    EXPECT_EQ(settings.value("active_tab").toInt(), 1);
    EXPECT_TRUE(settings.contains("pos"));

    MainWindow again;
    EXPECT_FALSE(again.isMaximized());
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.geometry(), stored);
    EXPECT_EQ(again.mainView()->currentIndex(), 1);
}

TEST_F(MainWindowTest, MaximisedStateRoundTrips) {
    {
        MainWindow window;
        // Leaving and re-entering the maximised state makes the stored value come from a real
        // change, not just from the first-start default.
        window.showNormal();
        window.showMaximized();
        ASSERT_TRUE(window.close());
    }
    // The path "MainWindow/maximised" names the same entry that beginGroup("MainWindow") and the
    // key "maximised" reach in the test above.
    EXPECT_TRUE(QSettings().value("MainWindow/maximised").toBool());
    MainWindow again;
    EXPECT_TRUE(again.isMaximized());
}

TEST_F(MainWindowTest, WithoutStoredPositionANormalWindowIsCentred) {
    // Only the maximised flag is stored, with neither geometry nor position, so the window opens
    // normal and has to find its own place.
    QSettings().setValue(QStringLiteral("MainWindow/maximised"), false);
    MainWindow window;
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.pos(), window.centreWindow());
}

// centreWindow works in floating point and truncates toward zero, without the screen's origin.
class SizedWindow : public MainWindow {
public:
    // A default QSize is invalid (-1 x -1), so the window keeps its ordinary size hint until a
    // test sets this field.
    QSize hint;
    // While the MainWindow constructor runs, virtual calls still reach the base version, so this
    // override cannot read the field before it exists.
    QSize sizeHint() const override { return hint.isValid() ? hint : MainWindow::sizeHint(); }
};

TEST_F(MainWindowTest, CentrePointTruncatesTowardZero) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    SizedWindow window;
    struct Case {
        QSize hint;
        QPoint expected;
    };
    // Whole-number halves agree with the truncated result while the screen is at least as large as
    // the hint. For w = 1921, (1921 - 200) / 2 = 860.5 becomes 860, and 1921 / 2 - 100 is 860 too.
    const int w = area.width();
    const int h = area.height();
    // The hints are built from the screen's own size, so the halves come out the same on any
    // screen. The last row leaves +0.5, which must become 0; rounding to nearest would give 1.
    for (const Case& c : {Case{QSize(200, 100), QPoint(w / 2 - 100, h / 2 - 50)},
                          Case{QSize(w + 1, h + 1), QPoint(0, 0)},   // -0.5 -> 0, not -1
                          Case{QSize(w + 3, h + 5), QPoint(-1, -2)}, // -1.5 -> -1, -2.5 -> -2
                          Case{QSize(w - 1, h - 1), QPoint(0, 0)}}) {
        // One window serves all rows, so centreWindow() has to ask for the size hint on each call
        // and must not keep an earlier one.
        window.hint = c.hint;
        EXPECT_EQ(window.centreWindow(), c.expected) << c.hint.width() << "x" << c.hint.height();
    }
}

// One row of the close table: the state before the close, the answer given and the outcome
// expected. The title and text are either both set or both null.
struct CloseCase {
    // Becomes the last part of the test's name, as in Table/CloseTest.AsksAtMostOneQuestion/Idle,
    // so it must be unique and hold only letters, digits and underscores.
    const char* name;
    bool running;
    bool unsaved;
    QMessageBox::StandardButton answer;
    const char* title; // nullptr: no question
    const char* text;
    bool closes;
};

class CloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

// Puts the window into the row's state, closes it with a scripted answer, then checks the
// question, the visibility, the stored state and the measurement.
TEST_P(CloseTest, AsksAtMostOneQuestion) {
    const CloseCase c = GetParam();
    // Both flags are shared with the pool's thread, hence atomic. They are declared before the
    // window so that they outlive it.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    MainWindow window;
    QStringList asked;
    // Stands in for the modal box, which would block close() until somebody pressed a button, and
    // records each question as "title|text".
    window.setQuestionBox([&](QWidget* parent, const QString& title, const QString& text) {
        EXPECT_EQ(parent, &window);
        asked << title + "|" + text;
        // A confirmed close asks the measurement to stop; the task here stops when answered.
        if (c.answer == QMessageBox::Yes)
            release.store(true);
        return c.answer;
    });
    if (c.unsaved)
        window.mainView()->setIVLUnsaved();
    if (c.running) {
        window.threadPool()->start(new HeldTask(release, finished));
        // The task has to be under way before close() is called, or the row would test an idle
        // window.
        ASSERT_TRUE(TestSupport::waitFor([&] { return window.threadPool()->activeThreadCount() > 0; }));
    }

    const bool closed = window.close();

    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(window.isVisible(), !c.closes);
    // Comparing the whole list also proves the count: with a run active and data unsaved, only the
    // "Close?" question may appear, not a second one about the data.
    if (c.title)
        EXPECT_EQ(asked, QStringList{QString(c.title) + "|" + c.text});
    else
        EXPECT_TRUE(asked.isEmpty());
    // State is written only when the window closes.
    EXPECT_EQ(QSettings().contains(QStringLiteral("MainWindow/maximised")), c.closes);
    if (c.running) {
        // Yes: closed only after the measurement stopped. No: the measurement goes on.
        EXPECT_EQ(finished.load(), c.closes);
        EXPECT_EQ(window.threadPool()->activeThreadCount() > 0, !c.closes);
        // In the refused rows the task is still held, so it must be released before waitForDone(),
        // which would otherwise not return. The wait also keeps the task from using the local
        // flags after the test has ended.
        release.store(true);
        window.threadPool()->waitForDone();
    }
}

// NoButton stands for a box dismissed without a choice and must refuse the close just as No does.
// With both conditions set, the running measurement decides which question is asked.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseTest,
    ::testing::Values(CloseCase{"Idle", false, false, QMessageBox::No, nullptr, nullptr, true},
                      CloseCase{"UnsavedYes", false, true, QMessageBox::Yes, "Unsaved Data",
                                "There is unsaved data, close anyway?", true},
                      CloseCase{"UnsavedNo", false, true, QMessageBox::No, "Unsaved Data",
                                "There is unsaved data, close anyway?", false},
                      CloseCase{"UnsavedDismissed", false, true, QMessageBox::NoButton, "Unsaved Data",
                                "There is unsaved data, close anyway?", false},
                      CloseCase{"RunningYes", true, false, QMessageBox::Yes, "Close?",
                                "Measurement is still running, close anyway?", true},
                      CloseCase{"RunningNo", true, false, QMessageBox::No, "Close?",
                                "Measurement is still running, close anyway?", false},
                      CloseCase{"RunningAndUnsavedNo", true, true, QMessageBox::No, "Close?",
                                "Measurement is still running, close anyway?", false},
                      CloseCase{"RunningAndUnsavedYes", true, true, QMessageBox::Yes, "Close?",
                                "Measurement is still running, close anyway?", true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The first close is refused, which proves that the question is active. After setIVLSaved() the
// same window must close without asking, so the count stays at 1.
TEST_F(MainWindowTest, SavedDataAsksNothing) {
    MainWindow window;
    int questions = 0;
    window.setQuestionBox([&](QWidget*, const QString&, const QString&) {
        ++questions;
        // Answering No makes an unwanted second question visible twice: in the count and as a
        // refused close.
        return QMessageBox::No;
    });
    window.mainView()->setIVLUnsaved();
    EXPECT_FALSE(window.close());
    window.mainView()->setIVLSaved();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(questions, 1);
}

// The real question box: No is the default button, so Enter refuses the close.
TEST_F(MainWindowTest, DefaultQuestionBoxDefaultsToNo) {
    MainWindow window;
    window.mainView()->setIVLUnsaved();
    QString title;
    QTimer answer;
    answer.setInterval(10);
    // The message box runs its own event loop inside close(), and this timer fires within that
    // loop. It repeats every 10 ms because no modal widget is active until the box is up.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            EXPECT_EQ(box->text(), "There is unsaved data, close anyway?");
            // Pressing the default button ends the box and lets close() return, as Enter would.
            box->defaultButton()->click();
        }
    });
    // Has to start before close(), which does not return while the box is open.
    answer.start();
    EXPECT_FALSE(window.close());
    // The title is filled in only by the timer, so this also proves that the real box appeared.
    EXPECT_EQ(title, "Unsaved Data");
    EXPECT_TRUE(window.isVisible());
}

} // namespace
