// The menu bar's presenter: what each action does, the information windows, and the start-up
// switch in the settings store.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QUrl>

#include "WindowTestSetup.h"
#include "presenters/MenuBarPresenter.h"
#include "util/Defaults.h"
#include "views/AboutDialog.h"
#include "views/LicenseDialog.h"
#include "views/MenuBarView.h"

namespace {

// Takes the URLs the program hands to the system's browser, so no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Qt's table of URL handlers belongs to the whole process, so while a catcher lives it
    // receives what any code opens through QDesktopServices with these two schemes. Other schemes,
    // such as file, still reach the system.
    UrlCatcher() {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Without this the process-wide table would keep its entries for an object that is gone. The
    // scheme list has to match the constructor's.
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Kept in order of arrival, so the size counts the calls and index 0 is the first page asked
    // for.
    QList<QUrl> opened;

public slots:
    // Qt finds this method by the string "open" given in the constructor, so it has to stay a
    // slot, and a rename has to be made in both places.
    void open(const QUrl& url) { opened << url; }
};

// GoogleTest builds a new fixture per test: the view is constructed first, then SetUp runs, then
// the test body makes its presenter. Settings written by one test therefore should not be relied
// on by another.
class MenuBarPresenterTest : public ::testing::Test {
protected:
    void SetUp() override { WindowTestSetup::freshStart(); }

    // Presenters take this view by pointer and are locals of the test bodies, so they are
    // destroyed before it.
    MenuBarView view;
};

// Each action has its one effect, and no other.
TEST_F(MenuBarPresenterTest, EachActionHasItsEffect) {
    MenuBarPresenter presenter(&view);
    UrlCatcher browser;
    QSignalSpy search(&presenter, &MenuBarPresenter::search_signal);
    QSignalSpy exit(&presenter, &MenuBarPresenter::exit_signal);
    QSignalSpy update(&presenter, &MenuBarPresenter::update_signal);
    QSignalSpy open(&presenter, &MenuBarPresenter::open_data_signal);
    // Captures by reference, so a call takes a fresh snapshot. The positions are search, exit,
    // update, browser, licence window, About window, open data. Signal and browser entries count
    // up, while the two window entries are 1 while visible and 0 otherwise. The int casts avoid a
    // narrowing error in the braces where Qt's sizes are wider than int.
    auto counts = [&] {
        return std::vector<int>{int(search.count()),
                                int(exit.count()),
                                int(update.count()),
                                int(browser.opened.size()),
                                presenter.licenseDialog()->isVisible(),
                                presenter.aboutDialog()->isVisible(),
                                int(open.count())};
    };
    // The baseline: building the presenter emits nothing and shows no window. From here the
    // expected lists are cumulative, so an action with a second effect would change another
    // position as well.
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));

    view.search_action->trigger();
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
    view.exit_action->trigger();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
    view.update_action->trigger();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 0, 0, 0, 0}));
    view.start_up_action->trigger(); // only its check mark
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(view.start_up_action->isChecked());
    view.manual_action->trigger();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 0, 0, 0}));
    // An assertion that ends the test, because the next line indexes the list.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(Defaults::MANUAL_PAGE));
    view.license_action->trigger();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 0, 0}));
    view.about_action->trigger();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
    // "Open Data Files..." asks the main window for the data viewer.
    view.open_action->trigger();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
    // The two File entries that the main window carries out.
    QSignalSpy resume(&presenter, &MenuBarPresenter::resume_signal);
    // These two signals have no position in the snapshot, so they get their own spies, and the
    // repeated snapshot below shows that neither action touched the other seven.
    QSignalSpy switchOff(&presenter, &MenuBarPresenter::switch_off_signal);
    view.resume_action->trigger();
    view.switch_off_action->trigger();
    EXPECT_EQ(resume.count(), 1);
    EXPECT_EQ(switchOff.count(), 1);
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
    presenter.closeChildWindows();
    EXPECT_FALSE(presenter.licenseDialog()->isVisible() || presenter.aboutDialog()->isVisible());
    // Nothing here changed the stored switch.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("presenters.MenuBarPresenter/update_on_startup")));
}

TEST_F(MenuBarPresenterTest, WindowsAreBuiltHiddenAndShownOnce) {
    MenuBarPresenter presenter(&view);
    AboutDialog* about = presenter.aboutDialog();
    LicenseDialog* license = presenter.licenseDialog();
    // Fatal checks, since the pointers are dereferenced from here on and later compared to prove
    // that the windows are the same objects.
    ASSERT_NE(about, nullptr);
    ASSERT_NE(license, nullptr);
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(license->isVisible());
    EXPECT_TRUE(about->isWindow());
    EXPECT_TRUE(license->isWindow());

    // The About window's "License" button opens the licence.
    presenter.showAbout();
    ASSERT_TRUE(about->isVisible());
    about->license_button->click();
    ASSERT_TRUE(license->isVisible());

    // Asking again leaves an open window as it is: same object, place, size, and still open.
    const QRect about_place(120, 80, 760, 420);
    // The two rectangles differ in place and size, so a window that was reset, or given the
    // other's geometry, would fail the comparison.
    const QRect license_place(300, 200, 500, 500);
    about->setGeometry(about_place);
    license->setGeometry(license_place);
    presenter.showAbout();
    presenter.showLicense();
    // The licence window is asked for twice, by the method and by the menu action, so both routes
    // have to leave it alone.
    view.license_action->trigger();
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(license->isVisible());
    EXPECT_EQ(about->geometry(), about_place);
    EXPECT_EQ(license->geometry(), license_place);
    EXPECT_EQ(presenter.aboutDialog(), about);
    EXPECT_EQ(presenter.licenseDialog(), license);

    // Closed, and shown again: the same windows, never rebuilt.
    presenter.closeChildWindows();
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(license->isVisible());
    presenter.showLicense();
    EXPECT_TRUE(license->isVisible());
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(presenter.licenseDialog(), license);
    // Closing what is partly hidden closes the rest.
    presenter.closeChildWindows();
    EXPECT_FALSE(license->isVisible());
    // Both windows are already hidden here, so this call checks that closing again does no harm.
    presenter.closeChildWindows();
    EXPECT_FALSE(about->isVisible());
}

// The mark is changed from both sides, 0 to 1 through the presenter and back to 0 through the
// action, with no read or write of the settings between.
TEST_F(MenuBarPresenterTest, SwitchFollowsTheCheckMark) {
    MenuBarPresenter presenter(&view);
    EXPECT_EQ(presenter.getUpdateOnStartup(), 0);
    presenter.setUpdateOnStartup(true);
    EXPECT_TRUE(view.start_up_action->isChecked());
    EXPECT_EQ(presenter.getUpdateOnStartup(), 1);
    view.start_up_action->trigger();
    EXPECT_EQ(presenter.getUpdateOnStartup(), 0);
}

struct StoredCase {
    const char* name;
    QVariant stored; // invalid: absent
    bool on;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StoredSwitchTest : public MenuBarPresenterTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSwitchTest, ReadSetsTheCheckMark) {
    const StoredCase c = GetParam();
    if (c.stored.isValid())
        QSettings().setValue(QStringLiteral("presenters.MenuBarPresenter/update_on_startup"), c.stored);
    MenuBarPresenter presenter(&view);
    // For "One" the mark starts clear and has to become set; for "Zero" and "Absent" it starts set
    // and has to be cleared.
    view.start_up_action->setChecked(!c.on); // reading replaces whatever the mark was
    EXPECT_EQ(presenter.readMenuConfig(), c.on);
    EXPECT_EQ(view.start_up_action->isChecked(), c.on);
    EXPECT_EQ(presenter.getUpdateOnStartup(), c.on ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredSwitchTest,
                         ::testing::Values(StoredCase{"Absent", QVariant(), false},
                                           StoredCase{"Zero", 0, false}, StoredCase{"One", 1, true},
                                           StoredCase{"OneAsText", "1", true}),
                         [](const ::testing::TestParamInfo<StoredCase>& info) {
                             // The name ends the test's full name, as in
                             // Table/StoredSwitchTest.ReadSetsTheCheckMark/OneAsText, so names
                             // must be unique and free of spaces.
                             return std::string(info.param.name);
                         });

// Written as the integer, in its group, and read back by the next presenter (the next start).
TEST_F(MenuBarPresenterTest, SwitchSurvivesARestart) {
    {
        MenuBarPresenter presenter(&view);
        presenter.setUpdateOnStartup(true);
        presenter.writeMenuConfig();
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("presenters.MenuBarPresenter"));
    // Compares the whole list, so a further key written to this group would fail here.
    EXPECT_EQ(settings.childKeys(), QStringList{"update_on_startup"});
    EXPECT_EQ(settings.value("update_on_startup").toInt(), 1);
    settings.endGroup();

    // A new view is needed because the fixture's view still carries the set mark; the state read
    // below has to come from the store.
    MenuBarView next_view;
    MenuBarPresenter next(&next_view);
    EXPECT_TRUE(next.readMenuConfig());
    next.setUpdateOnStartup(false);
    next.writeMenuConfig();
    EXPECT_EQ(QSettings().value(QStringLiteral("presenters.MenuBarPresenter/update_on_startup")).toInt(), 0);
    EXPECT_FALSE(next.readMenuConfig());
}

} // namespace

#include "MenuBarPresenterTest.moc"
