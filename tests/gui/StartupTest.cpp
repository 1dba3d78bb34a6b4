// The splash screen and the start-up sequence around the main window's construction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "TestSupport.h"
#include "gui/SplashProgress.h"
#include "gui/Startup.h"
#include "util/ZelvanRC.h"

namespace {

TEST(Splash, ShowsPictureStyledBarAndSheet) {
    ZelvanRC::registerResources();
    Startup::Splash splash = Startup::splashScreen(*qApp);
    ASSERT_TRUE(splash.screen && splash.progress);
    EXPECT_TRUE(splash.screen->isVisible());
    EXPECT_EQ(splash.screen->pixmap().size(), QSize(630, 387));
    EXPECT_EQ(qApp->styleSheet(), ZelvanRC::styleSheet());
    // The comparison above would also hold if both style sheets were empty, for instance when the
    // sheet could not be loaded.
    EXPECT_FALSE(qApp->styleSheet().isEmpty());

    SplashProgress& bar = *splash.progress;
    // Without Q_OBJECT in the class, the meta-object would report the base class's name and a
    // style rule for SplashProgress would not match.
    EXPECT_STREQ(bar.metaObject()->className(), "SplashProgress");
    EXPECT_EQ(bar.maximum(), 14);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The style sheet selects the bar by its class name: 600 px wide, centred at the bottom.
    ASSERT_TRUE(TestSupport::waitFor([&] { return bar.isVisible(); }));
    EXPECT_EQ(bar.width(), 600);
    EXPECT_EQ(bar.geometry().center().x(), splash.screen->rect().center().x());
    EXPECT_GT(bar.geometry().top(), splash.screen->height() / 2);
}

TEST(Splash, BarIsFullOnlyOnceTheWindowExists) {
    // -1 is no value the bar takes here, so it remains only if the factory never ran or found no
    // bar.
    int duringConstruction = -1;
    bool splashUpDuringConstruction = false;
    Startup::Started started;
    // The factory passed here runs inside startUp, which makes it the place to observe the splash
    // before the main window exists. What it records is checked after the call returns.
    Startup::startUp(
        *qApp,
        [&]() -> std::unique_ptr<QWidget> {
            // The factory receives no splash, so it searches the top-level widgets for one with a
            // SplashProgress below it.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* bar = w->findChild<SplashProgress*>()) {
                    duringConstruction = bar->value();
                    splashUpDuringConstruction = w->isVisible();
                }
            auto window = std::make_unique<QLabel>(QStringLiteral("main window"));
            window->show();
            return window;
        },
        started);
    // The loading steps account for 13 of the 14, and the last is counted only after the factory
    // has returned its window.
    EXPECT_EQ(duringConstruction, 13);
    EXPECT_TRUE(splashUpDuringConstruction);
    ASSERT_TRUE(started.splash.progress);
    EXPECT_EQ(started.splash.progress->value(), 14);
    EXPECT_EQ(started.splash.progress->value(), started.splash.progress->maximum());
    // Finished with the main window: the splash closes once the window is up.
    EXPECT_TRUE(TestSupport::waitFor([&] { return !started.splash.screen->isVisible(); }));
    EXPECT_TRUE(started.window->isVisible());
}

} // namespace
