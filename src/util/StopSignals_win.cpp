#include "util/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include <io.h>
#include <windows.h>

#include <QEventLoop>
#include <QTimer>

namespace {

// What the console handler or the session window asked for (a signal number), taken by a timer in
// the event loop; 0 when nothing.
std::atomic<int> g_requested{0};
std::atomic<bool> g_sessionEnd{false};

// Signalled once the stop is done or nothing is left to stop. Made once and never closed: a handler
// thread may still be waiting on it while the program tears down.
HANDLE doneEvent() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

bool stopDone() {
    return ::WaitForSingleObject(doneEvent(), 0) == WAIT_OBJECT_0;
}

DWORD endWaitMs() {
    return static_cast<DWORD>(StopSignals::kEndWait.count());
}

// Runs on a thread the system starts for the event. Ctrl+C and Ctrl+Break only ask. The console's
// close ends the process as soon as this returns (5 s after the event at the latest), so the
// handler waits here, bounded, while the event loop stops the run and switches off. A program that
// loads user32 (every Qt program) is not sent the log-off and shutdown events here but the session
// messages of the window below; a log-off seen here (a service's) ends nothing of this process.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_requested = SIGINT;
        return TRUE;
    case CTRL_LOGOFF_EVENT:
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_requested = SIGTERM;
        ::WaitForSingleObject(doneEvent(), endWaitMs());
        return TRUE;
    default:
        return FALSE;
    }
}

// The session's end reaches a program with user32 as messages to its top-level windows, on the
// thread that made them (this one, the event loop's). The stop is asked for when the session asks
// to end and waited for, with the event loop running, until it is done or the bound has passed;
// once the end is confirmed the process may go as soon as the message returns, so the wait is made
// again there.
void waitForStop() {
    if (stopDone())
        return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (stopDone())
            loop.quit();
    });
    poll.start();
    QTimer::singleShot(StopSignals::kEndWait, &loop, &QEventLoop::quit);
    loop.exec();
}

LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        g_sessionEnd = true;
        g_requested = SIGTERM;
        waitForStop();
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            waitForStop();
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

const wchar_t kSessionWindowClass[] = L"QuarvelStopSignalsSession";

} // namespace

struct StopSignals::Impl {
    QTimer* poll = nullptr;
    HWND sessionWindow = nullptr;
};

// The flag is read by a timer in the event loop.
StopSignals::StopSignals(QObject* parent) : QObject(parent), impl_(new Impl) {
    ::ResetEvent(doneEvent());
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = sessionWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kSessionWindowClass;
    ::RegisterClassW(&windowClass);
    // Top-level and never shown: a message-only window would not be told of the session's end.
    impl_->sessionWindow = ::CreateWindowExW(0, kSessionWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                             nullptr, windowClass.hInstance, nullptr);

    impl_->poll = new QTimer(this);
    impl_->poll->setInterval(100);
    connect(impl_->poll, &QTimer::timeout, this, [this] {
        const int number = g_requested.exchange(0);
        if (number == 0)
            return;
        QString name = QStringLiteral("close request");
        if (number == SIGINT)
            name = QStringLiteral("Ctrl+C");
        else if (g_sessionEnd.exchange(false))
            name = QStringLiteral("session end");
        emit stopRequested(name, number);
    });
    impl_->poll->start();
}

StopSignals::~StopSignals() {
    ::SetEvent(doneEvent());
    if (impl_->sessionWindow)
        ::DestroyWindow(impl_->sessionWindow);
    ::UnregisterClassW(kSessionWindowClass, ::GetModuleHandleW(nullptr));
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    delete impl_;
}

int StopSignals::exitStatusFor(int signalNumber) {
    return 128 + signalNumber;
}

void StopSignals::stopCompleted() {
    ::SetEvent(doneEvent());
}

// Windows has no SIGPIPE: a write to a closed pipe fails with an error and nothing more.
void ignoreBrokenPipes() {}

bool stderrIsTerminal() {
    return ::_isatty(::_fileno(stderr)) != 0;
}
