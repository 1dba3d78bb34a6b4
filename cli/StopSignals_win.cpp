/*
 * Carries console events into the Qt event loop through one atomic number. Windows calls the
 * handler on another thread, which stores SIGINT or SIGTERM; a timer on the object's thread picks
 * it up and emits stopRequested. Zero means nothing is waiting, and a second event before the next
 * poll replaces the first.
 */
#include "StopSignals.h"

#include <atomic>
#include <csignal>
#include <io.h>
#include <windows.h>

#include <QTimer>

namespace {

std::atomic<int> g_requested{0};

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_requested = SIGINT;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_requested = SIGTERM;
        return TRUE;
    default:
        // Events not listed above go on to the next handler in the chain.
        return FALSE;
    }
}

} // namespace

struct StopSignals::Impl {
    QTimer* poll = nullptr;
};

// The console handler runs on a thread of its own; the flag is read by a timer in the event loop.
StopSignals::StopSignals(QObject* parent) : QObject(parent), impl_(new Impl) {
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    impl_->poll = new QTimer(this);
    impl_->poll->setInterval(100);
    connect(impl_->poll, &QTimer::timeout, this, [this] {
        // Reading and clearing are one step, so an event arriving in between is not lost.
        const int number = g_requested.exchange(0);
        if (number != 0)
            emit stopRequested(number == SIGINT ? QStringLiteral("Ctrl+C") : QStringLiteral("close request"),
                               number);
    });
    impl_->poll->start();
}

StopSignals::~StopSignals() {
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    delete impl_;
}

int StopSignals::exitStatusFor(int signalNumber) {
    // Ctrl+C gives 128 + 2 = 130, a close request 128 + 15 = 143.
    return 128 + signalNumber;
}

bool stderrIsTerminal() {
    return ::_isatty(::_fileno(stderr)) != 0;
}
