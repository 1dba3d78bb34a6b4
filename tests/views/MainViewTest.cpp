// The tab container: tab texts and mnemonics, the unsaved marker, the update messages.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "plots/DoubleYPlot.h"
#include "util/Defaults.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"

namespace {

TEST(MainView, TabsAndUnsavedMarker) {
    MainView view;
    ASSERT_EQ(view.count(), 2);
    // The casts give both sides the type widget() returns.
    EXPECT_EQ(view.widget(0), static_cast<QWidget*>(view.ivl_view));
    EXPECT_EQ(view.widget(1), static_cast<QWidget*>(view.lifetime_view));
    // The titles include the "&" that marks the mnemonic, and the unsaved marker is added after
    // the whole text.
    EXPECT_EQ(view.getTabTitles(), std::make_pair(QString("&Characterisation"), QString("&Lifetime")));

    view.setIVLUnsaved();
    EXPECT_EQ(view.getTabTitles().first, "&Characterisation*");
    view.setIVLUnsaved(); // marking twice leaves one marker
    EXPECT_EQ(view.getTabTitles().first, "&Characterisation*");
    EXPECT_EQ(view.getTabTitles().second, "&Lifetime");
    view.setIVLSaved();
    EXPECT_EQ(view.getTabTitles().first, "&Characterisation");

    // Each tab's marker on its own.
    view.setLifetimeUnsaved();
    view.setLifetimeUnsaved();
    EXPECT_EQ(view.getTabTitles(), std::make_pair(QString("&Characterisation"), QString("&Lifetime*")));
    // One tab is marked while the other is cleared, so a marker shared by both tabs would be
    // noticed.
    view.setIVLUnsaved();
    view.setLifetimeSaved();
    EXPECT_EQ(view.getTabTitles(), std::make_pair(QString("&Characterisation*"), QString("&Lifetime")));
}

TEST(MainView, TabMnemonicsSwitchTabs) {
    MainView view;
    view.show();
    view.activateWindow();
    // Shortcuts reach only an active window, so the keys must not be sent before the window system
    // has activated it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The view starts on tab 0. Going to tab 1 first makes both key presses cause a visible
    // change.
    QTest::keyClick(&view, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(view.currentIndex(), 1);
    QTest::keyClick(&view, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(view.currentIndex(), 0);
}

TEST(MainView, SetsThePlotColoursBeforeItsTabsExist) {
    // The plot defaults are static and outlive a view. Setting other colours first ensures that
    // the values checked below come from this MainView and not from an earlier test.
    DoubleYPlot::setPlotDefaults(QColor(Qt::black), QColor(Qt::red));
    MainView view;
    EXPECT_EQ(DoubleYPlot::defaultBackground(), QColor(Qt::white));
    EXPECT_EQ(DoubleYPlot::defaultForeground(), QColor("#151617"));
}

TEST(MainView, UpdateMessagesForBothLogs) {
    MainView view;
    QSignalSpy spy(&view, &MainView::print_message_signal);
    view.updateAvailable(QStringLiteral("3.1.0rc1"));
    view.noUpdateAvailable();
    view.updateError();
    // Guards the indexing of the three recorded messages below.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), "<a href=\"https://www.zelvan.example/pages/software-drivers#quarvel\">"
                                    "Version 3.1.0rc1 available, click to visit the downloads page</a>.");
    // Ties the address spelled out above to the constant the program uses.
    EXPECT_TRUE(spy[0][0].toString().contains(Defaults::DOWNLOAD_PAGE));
    EXPECT_EQ(spy[1][0].toString(), "Software is up to date.");
    EXPECT_EQ(spy[2][0].toString(), "Error: Unable to check if software update is available");

    // Each message lands in both tabs' logs, the link kept as a link.
    for (MessageText* log : {view.ivl_view->ivl_message, view.lifetime_view->life_message}) {
        // Plain text drops the markup, so the link's target has to be looked for in the HTML.
        const QString text = log->toPlainText();
        EXPECT_TRUE(text.contains("Version 3.1.0rc1 available, click to visit the downloads page."));
        EXPECT_TRUE(text.contains("Software is up to date."));
        EXPECT_TRUE(text.contains("Error: Unable to check if software update is available"));
        EXPECT_TRUE(log->toHtml().contains(Defaults::DOWNLOAD_PAGE));
    }
}

} // namespace
