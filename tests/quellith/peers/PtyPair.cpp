/*
 * Opens a pseudo-terminal pair in raw mode and moves bytes through its master side. The
 * constructor gives up at the first failed step and leaves path_ empty or slave_ at -1, which
 * isValid reports.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace linktest {

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ >= 0) {
        // Without raw mode the terminal would echo, translate line ends and hold input back until
        // a line is complete.
        termios settings{};
        ::tcgetattr(slave_, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(slave_, TCSANOW, &settings);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

int PtyPair::pendingForTerminal() const {
    int count = 0;
    if (::ioctl(slave_, FIONREAD, &count) != 0)
        return -1;
    return count;
}

void PtyPair::writeToTerminal(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // The master does not block, so a full buffer makes write fail; the loop retries until
        // every byte is accepted.
        if (n > 0)
            done += n;
        else
            ::usleep(1000);
    }
}

QByteArray PtyPair::takeFromTerminal() {
    QByteArray taken;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // Relies on the non-blocking master: with nothing waiting, read fails at once and ends the
        // loop.
        if (n <= 0)
            return taken;
        taken.append(buffer, static_cast<int>(n));
    }
}

} // namespace linktest
