#include "util/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

int g_pipe[2] = {-1, -1};

// A closed terminal or a dropped remote session (SIGHUP) must switch the instrument off as a
// termination request does, not kill the program with the output on.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

QString signalName(int number) {
    switch (number) {
    case SIGINT:
        return QStringLiteral("Ctrl+C (SIGINT)");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("SIGTERM");
    }
}

extern "C" void onStopSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

struct StopSignals::Impl {
    QSocketNotifier* notifier = nullptr;
    struct sigaction previous[std::size(kStopSignals)]{};
};

StopSignals::StopSignals(QObject* parent) : QObject(parent), impl_(new Impl) {
    if (::pipe(g_pipe) != 0)
        return;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    impl_->notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(impl_->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1) {
            const int number = byte;
            emit stopRequested(signalName(number), number);
        }
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &impl_->previous[i]);
}

StopSignals::~StopSignals() {
    if (impl_->notifier) {
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &impl_->previous[i], nullptr);
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
    delete impl_;
}

int StopSignals::exitStatusFor(int signalNumber) {
    return 128 + signalNumber;
}

// A signal does not take the process here without first being handed to the event loop, so there
// is nothing to hold up.
void StopSignals::stopCompleted() {}

void ignoreBrokenPipes() {
    ::signal(SIGPIPE, SIG_IGN);
}

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
