/*
 * Plays scripted sessions against code under test over a real descriptor, and holds ports that
 * refuse connections. A factory creates the peer and starts its one thread, which takes each step
 * in turn: it gathers input until the step's bytes are there, compares them, replies, then stays,
 * closes, resets or streams. The mutex guards the received bytes and the first failure, while
 * atomics carry the counters and the stop flag. Waits for input are cut into 20 ms slices so that
 * the thread soon notices a stop.
 */
#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace linktest {
namespace {

// Returns the bound descriptor, or -1 with nothing left open. The port goes in as the wish and
// comes out as the port really bound.
int bindLoopback(const QString& host, bool listening, quint16* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // A listener may take an address whose earlier connections linger in TIME_WAIT; a refusing port
    // must hold its address against everyone.
    const int yes = 1;
    if (listening)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(*port);
    ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(fd, 8) != 0)) {
        ::close(fd);
        return -1;
    }
    // With port 0 the system picks one during bind, so the number has to be read back.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

// Also true on a hang-up or an error, which the read or accept that follows then reports.
bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

ScriptedPeer::~ScriptedPeer() {
    stop();
}

// The order matters: the thread polls listenFd_, so it must be joined before that descriptor is
// closed. A second call finds nothing to join or close, so the destructor may follow an explicit
// stop.
void ScriptedPeer::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

std::unique_ptr<ScriptedPeer> ScriptedPeer::tcpOnFreeHost(int first, quint16 port, QList<Session> sessions) {
    // Stops short of 255 as well as after 50 tries: first = 230 tries 230 to 254.
    for (int octet = first; octet < first + 50 && octet < 255; ++octet)
        if (auto peer = tcp(QStringLiteral("127.0.0.%1").arg(octet), sessions, port))
            return peer;
    return nullptr;
}

std::unique_ptr<ScriptedPeer> ScriptedPeer::tcp(const QString& host, QList<Session> sessions, quint16 port) {
    std::unique_ptr<ScriptedPeer> peer(new ScriptedPeer);
    peer->host_ = host;
    peer->port_ = port;
    peer->listenFd_ = bindLoopback(host, true, &peer->port_);
    if (peer->listenFd_ < 0)
        return nullptr;
    // The raw pointer stays good when the unique_ptr moves, and the destructor joins the thread
    // before the members go.
    ScriptedPeer* self = peer.get();
    peer->thread_ = std::thread([self, sessions]() {
        for (const Session& session : sessions) {
            int fd = -1;
            while (!self->stop_ && fd < 0) {
                if (waitReadable(self->listenFd_, 20))
                    fd = ::accept(self->listenFd_, nullptr, nullptr);
            }
            // Without a connection the loop above ends only on a stop.
            if (fd < 0)
                return;
            {
                // Bytes left over from the previous connection must not count towards this
                // session's first step. received_ keeps them.
                std::lock_guard lock(self->mutex_);
                self->unread_.clear();
            }
            self->runSession(fd, session, true);
        }
    });
    return peer;
}

std::unique_ptr<ScriptedPeer> ScriptedPeer::onDescriptor(int fd, Session session, bool takeOwnership) {
    std::unique_ptr<ScriptedPeer> peer(new ScriptedPeer);
    ScriptedPeer* self = peer.get();
    peer->thread_ =
        std::thread([self, fd, session, takeOwnership]() { self->runSession(fd, session, takeOwnership); });
    return peer;
}

QByteArray ScriptedPeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

QString ScriptedPeer::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void ScriptedPeer::fail(const QString& why) {
    std::lock_guard lock(mutex_);
    if (failure_.isEmpty())
        failure_ = why;
}

// Returns false when the other side has gone.
bool ScriptedPeer::readSome(int fd, int waitMs) {
    // Silence is not an end: a timeout reports the other side as still there.
    if (!waitReadable(fd, waitMs))
        return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<int>(n));
        unread_.append(buffer, static_cast<int>(n));
        return true;
    }
    // A read of 0 bytes is the end of the stream.
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

void ScriptedPeer::runSession(int fd, const Session& session, bool ownsFd) {
    bool alive = true;
    bool closed = false;
    for (const Step& step : session) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                // Tested before the stop and hang-up checks, so bytes that came just before the
                // other side left still serve their steps. An empty expect passes at once, which
                // lets a step speak unasked.
                if (unread_.size() >= step.expect.size())
                    break;
            }
            if (stop_ || !alive) {
                fail(QStringLiteral("script stopped waiting for \"%1\"")
                         .arg(QString::fromLatin1(step.expect)));
                if (ownsFd)
                    ::close(fd);
                return;
            }
            alive = readSome(fd, 20);
        }
        {
            std::lock_guard lock(mutex_);
            // A mismatch is noted and the script goes on. With "ab" expected and "axc" unread, the
            // failure is recorded, two bytes are dropped and "c" is left for the next step.
            if (!unread_.startsWith(step.expect) && failure_.isEmpty())
                failure_ = QStringLiteral("expected \"%1\", got \"%2\"")
                               .arg(QString::fromLatin1(step.expect), QString::fromLatin1(unread_));
            unread_.remove(0, step.expect.size());
        }
        for (const QByteArray& chunk : step.reply) {
            if (step.gapMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(step.gapMs));
            qsizetype done = 0;
            while (done < chunk.size() && !stop_) {
                // A send may take only part of the chunk, so done moves on by what was accepted. A
                // pseudo-terminal is no socket and answers ENOTSOCK, hence the plain write below.
                const ssize_t n = ::send(fd, chunk.constData() + done,
                                         static_cast<size_t>(chunk.size() - done), MSG_NOSIGNAL);
                if (n > 0)
                    done += n;
                else if (n < 0 && errno == ENOTSOCK) {
                    const ssize_t w =
                        ::write(fd, chunk.constData() + done, static_cast<size_t>(chunk.size() - done));
                    if (w > 0)
                        done += w;
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                } else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++chunksSent_;
        }
        if (step.then == Step::Then::Close && ownsFd) {
            ::close(fd);
            closed = true;
            break;
        }
        if (step.then == Step::Then::Reset && ownsFd) {
            // Lingering for zero seconds makes close drop the connection with a reset instead of
            // an orderly end.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(fd);
            closed = true;
            break;
        }
        if (step.then == Step::Then::Stream) {
            // Sends without pause until the other side stops taking data or the peer is stopped.
            const QByteArray block(1024, '7');
            while (!stop_) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                if (p.revents & (POLLERR | POLLHUP))
                    break;
                // Must not block: with the other side no longer reading, a blocking send would
                // keep stop() waiting in its join.
                ssize_t n = ::send(fd, block.constData(), static_cast<size_t>(block.size()),
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno == ENOTSOCK)
                    n = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
        }
    }
    // Counted before the final reading phase, so a caller can see the script done while the
    // connection is still open.
    ++sessionsDone_;
    if (closed) {
        ++sessionsClosed_;
        return;
    }
    // Keep taking what the other side sends until it goes away (TCP) or the peer is stopped.
    while (!stop_ && alive)
        alive = readSome(fd, 20);
    if (!alive)
        ++sessionsClosed_;
    if (ownsFd)
        ::close(fd);
}

RefusingPort::RefusingPort(const QString& host, quint16 port) : port_(port), host_(host) {
    fd_ = bindLoopback(host, false, &port_);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace linktest
