// The real program (the same entry sequence, window and event loop) for tests that start it as a
// process and end it from outside. Once the search has listed an address on the lifetime tab it
// presses that tab's "Measure" and writes "measuring" on standard output; started as
// "window_program resume" it answers the start-up question "Interrupted Lifetime Test" with
// "Resume" instead and writes "resumed". A line "quit" on standard input delivers what a desktop
// session's end sends the program: a quit request to the application; a line "close" closes the
// window as a user would, answering "Yes" to "Close?".
#include <cstdio>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include "gui/InterruptedRuns.h"
#include "gui/MainWindow.h"
#include "gui/ProgramMain.h"
#include "presenters/LifePresenter.h"
#include "util/ZelvanWidgets.h"
#include "views/Controls.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"
#include "views/System.h"

namespace {

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void pressMeasureOnceAnAddressIsListed(MainWindow* window) {
    LifetimeView* life = window->mainView()->lifetime_view;
    auto* poll = new QTimer(window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, window, [window, life, poll] {
        if (life->life_system->address_box->count() == 0 || !life->life_controls->start_btn->isEnabled())
            return;
        poll->stop();
        life->life_controls->start_btn->click();
        say(window->lifePresenter()->running() ? "measuring" : "not started");
    });
    poll->start();
}

void resumeWhenAsked(MainWindow* window) {
    auto* poll = new QTimer(window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, window, [poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->windowTitle() != InterruptedRuns::TITLE)
            return;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == InterruptedRuns::RESUME && button->isEnabled()) {
                poll->stop();
                button->click();
                say("resumed");
            }
    });
    poll->start();
}

void endOnRequest(MainWindow* window) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
    QObject::connect(input, &QSocketNotifier::activated, window, [input, window] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        const QByteArray line(buffer, static_cast<int>(n));
        if (line.contains("quit"))
            QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        if (line.contains("close")) {
            window->setQuestionBox([](QWidget*, const QString&, const QString&) { return QMessageBox::Yes; });
            window->close();
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    const bool resume = argc > 1 && QByteArray(argv[1]) == "resume";
    return programMain(
        argc, argv,
        [resume](QWidget* shown) {
            auto* window = static_cast<MainWindow*>(shown);
            if (resume)
                resumeWhenAsked(window);
            else
                pressMeasureOnceAnAddressIsListed(window);
            endOnRequest(window);
        },
        AfterStartUp::RunEventLoop);
}
