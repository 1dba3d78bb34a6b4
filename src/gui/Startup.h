#pragma once

#include <functional>
#include <memory>

#include <QSplashScreen>

class QApplication;
class QWidget;
class SplashProgress;

namespace Startup {

// The bar counts the loading steps, then one more once the main window exists.
inline constexpr int LOADING_STEPS = 13;
inline constexpr int SPLASH_MAXIMUM = LOADING_STEPS + 1;

struct Splash {
    std::unique_ptr<QSplashScreen> screen;
    SplashProgress* progress = nullptr; // owned by screen
};

// Builds and shows the splash screen; applies the application style sheet.
Splash splashScreen(QApplication& application);

// The loading steps, each raising the bar by one.
void loadingSteps(QApplication& application, SplashProgress& progress);

using WindowFactory = std::function<std::unique_ptr<QWidget>()>;

struct Started {
    Splash splash;
    std::unique_ptr<QWidget> window;
};

// The start-up sequence after the application object exists: splash screen, loading steps, the
// main window built by makeWindow, the full bar, and the splash told to finish with the window.
// Errors are not caught here; what was built so far stays in started, so that the error dialog
// can still appear over the splash screen.
void startUp(QApplication& application, const WindowFactory& makeWindow, Started& started);

// startUp guarded by the unhandled-error hook, then the event loop. Returns the process status:
// the event loop's once it has ended (0, or 128 + the signal number when a signal ended the
// program), 1 when start-up failed and the error dialog was dismissed (the event loop is then
// never entered). afterStartUp, when given, runs once start-up has succeeded; with runEventLoop
// false, run returns 0 right after it (for tests and the start-up benchmark).
int run(QApplication& application, const WindowFactory& makeWindow, bool runEventLoop = true,
        const std::function<void()>& afterStartUp = {});

} // namespace Startup
