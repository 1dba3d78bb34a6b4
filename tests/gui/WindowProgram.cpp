// The real program (the same entry sequence, window and event loop) for tests that start it as a
// process and end it from outside. Once the search has listed an address on the lifetime tab it
// presses that tab's "Measure" and writes "measuring" on standard output. A line "quit" on standard
// input delivers what a desktop session's end sends the program: a quit request to the application.
#include <cstdio>

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QSocketNotifier>
#include <QTimer>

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

void quitOnRequest(QObject* owner) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
    QObject::connect(input, &QSocketNotifier::activated, owner, [input] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        if (QByteArray(buffer, static_cast<int>(n)).contains("quit"))
            QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    });
}

} // namespace

int main(int argc, char** argv) {
    return programMain(
        argc, argv,
        [](QWidget* shown) {
            auto* window = static_cast<MainWindow*>(shown);
            pressMeasureOnceAnAddressIsListed(window);
            quitOnRequest(window);
        },
        AfterStartUp::RunEventLoop);
}
