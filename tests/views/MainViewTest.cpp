// The tab container: tab texts and mnemonics, the unsaved marker, the update messages.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "util/Defaults.h"
#include "views/MainView.h"

namespace {

TEST(MainView, TabsAndUnsavedMarker) {
    MainView view;
    ASSERT_EQ(view.count(), 2);
    EXPECT_EQ(view.widget(0), view.ivl_view);
    EXPECT_EQ(view.widget(1), view.lifetime_view);
    EXPECT_EQ(view.getTabTitles(), std::make_pair(QString("&Characterisation"), QString("&Lifetime")));

    view.setIVLUnsaved();
    EXPECT_EQ(view.getTabTitles().first, "&Characterisation*");
    view.setIVLUnsaved(); // marking twice leaves one marker
    EXPECT_EQ(view.getTabTitles().first, "&Characterisation*");
    EXPECT_EQ(view.getTabTitles().second, "&Lifetime");
    view.setIVLSaved();
    EXPECT_EQ(view.getTabTitles().first, "&Characterisation");
}

TEST(MainView, SetsThePlotColoursBeforeItsTabsExist) {
    Defaults::setPlotColours({QColor(Qt::black), QColor(Qt::red)});
    MainView view;
    EXPECT_EQ(Defaults::plotColours().background, QColor(Qt::white));
    EXPECT_EQ(Defaults::plotColours().foreground, QColor("#151617"));
}

TEST(MainView, UpdateMessagesForBothLogs) {
    MainView view;
    QSignalSpy spy(&view, &MainView::print_message_signal);
    view.updateAvailable(QStringLiteral("3.1.0rc1"));
    view.noUpdateAvailable();
    view.updateError();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), "<a href=\"https://www.zelvan.example/pages/software-drivers#quarvel\">"
                                    "Version 3.1.0rc1 available, click to visit the downloads page</a>.");
    EXPECT_TRUE(spy[0][0].toString().contains(Defaults::DOWNLOAD_PAGE));
    EXPECT_EQ(spy[1][0].toString(), "Software is up to date.");
    EXPECT_EQ(spy[2][0].toString(), "Error: Unable to check if software update is available");
}

} // namespace
