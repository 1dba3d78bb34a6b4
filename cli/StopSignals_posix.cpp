/*
 * Carries SIGINT and SIGTERM from the signal handler into the Qt event loop through a pipe. The
 * handler writes the signal number as one byte, the socket notifier wakes on the read end, and its
 * slot emits stopRequested once per byte. The pipe is global because a signal handler receives no
 * object, so one StopSignals at a time can use it.
 */
#include "StopSignals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onStopSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // write() is allowed in a signal handler, where Qt calls and allocation are not; errno is put
    // back because the interrupted code may be about to read it.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

struct StopSignals::Impl {
    QSocketNotifier* notifier = nullptr;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
};

StopSignals::StopSignals(QObject* parent) : QObject(parent), impl_(new Impl) {
    if (::pipe(g_pipe) != 0)
        return;
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and the slot's read loop
    // ends once the pipe is empty.
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    impl_->notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(impl_->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1) {
            const int number = byte;
            emit stopRequested(
                number == SIGINT ? QStringLiteral("Ctrl+C (SIGINT)") : QStringLiteral("SIGTERM"), number);
        }
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &impl_->previousInt);
    ::sigaction(SIGTERM, &action, &impl_->previousTerm);
}

StopSignals::~StopSignals() {
    // A null notifier means pipe() failed and no handler was installed. Otherwise the old handlers
    // return before the pipe closes, so a late signal cannot write to a closed descriptor.
    if (impl_->notifier) {
        ::sigaction(SIGINT, &impl_->previousInt, nullptr);
        ::sigaction(SIGTERM, &impl_->previousTerm, nullptr);
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
    delete impl_;
}

int StopSignals::exitStatusFor(int signalNumber) {
    return 128 + signalNumber;
}

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
