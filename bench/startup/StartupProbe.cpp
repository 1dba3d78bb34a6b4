// The program's start-up, ended as soon as the main window has been painted for the first time:
// writes "shown" on standard output and leaves at once, so the driver's clock stops there and not
// after tear-down. Work the window starts and finishes later (the instrument search on its query
// thread) is not waited for.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "gui/ProgramMain.h"

namespace {
[[noreturn]] void report(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// Reports once the first paint pass of the window's widgets has ended: a paint event starts the
// pass, and the zero timer fires only after the event that carries the whole pass returns.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            seen_ = true;
            QTimer::singleShot(0, [] { report("shown\n"); });
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};
} // namespace

int main(int argc, char** argv) {
    return programMain(argc, argv, [](QWidget* window) {
        if (!window || !window->isVisible())
            report("not shown\n");
        // The splash screen closes once the window is exposed, and a window's widgets are painted
        // while its expose event is delivered; only when that wait timed out is the paint still to
        // come.
        if (window->windowHandle() && window->windowHandle()->isExposed())
            report("shown\n");
        FirstPaint watcher(window);
        qApp->installEventFilter(&watcher);
        QApplication::exec();
    });
}
