#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>
#include <QString>

namespace linktest {

// One exchange of a scripted instrument: wait for exactly `expect` (commands have no terminator,
// so the script says how many bytes make the command), then send each chunk of `reply`, pausing
// gapMs before each, then do `then`.
struct Step {
    enum class Then { Stay, Close, Reset, Stream };
    QByteArray expect;
    QList<QByteArray> reply = {};
    int gapMs = 0;
    Then then = Then::Stay;
};
using Session = QList<Step>;

// A real peer on a descriptor (a TCP connection or the test side of a pseudo-terminal), run by a
// thread of its own. Records every byte it receives and any departure from its script.
class ScriptedPeer {
public:
    ~ScriptedPeer();

    // Listens on host (a 127.0.0.x address) at a port of the system's choice; each accepted
    // connection runs the next session.
    static std::unique_ptr<ScriptedPeer> tcp(const QString& host, QList<Session> sessions, quint16 port = 0);
    // The same on the first of 127.0.0.first .. 127.0.0.(first + 49) where port is free (for the
    // fixed instrument port, which simulators of other tests may hold on some addresses).
    static std::unique_ptr<ScriptedPeer> tcpOnFreeHost(int first, quint16 port, QList<Session> sessions);
    QString host() const { return host_; }
    // Runs one session on the test side of a pseudo-terminal. The descriptor stays the caller's
    // unless takeOwnership, in which case Then::Close closes it (hanging up the line).
    static std::unique_ptr<ScriptedPeer> onDescriptor(int fd, Session session, bool takeOwnership = false);

    quint16 port() const { return port_; }
    QByteArray received() const;
    QString failure() const;
    // Number of sessions that have run to the end of their script.
    int sessionsDone() const { return sessionsDone_.load(); }
    // Number of sessions whose connection the other side closed (or the script closed).
    int sessionsClosed() const { return sessionsClosed_.load(); }
    // Reply chunks sent so far, over all sessions.
    int chunksSent() const { return chunksSent_.load(); }
    // Stops the thread and closes any connection.
    void stop();

private:
    ScriptedPeer() = default;
    void runSession(int fd, const Session& session, bool ownsFd);
    bool readSome(int fd, int waitMs);
    void fail(const QString& why);

    std::atomic<bool> stop_{false};
    std::atomic<int> sessionsDone_{0};
    std::atomic<int> sessionsClosed_{0};
    std::atomic<int> chunksSent_{0};
    int listenFd_ = -1;
    quint16 port_ = 0;
    QString host_;
    mutable std::mutex mutex_;
    QByteArray received_;
    QByteArray unread_;
    QString failure_;
    std::thread thread_;
};

// A TCP port on host that refuses connections (bound, never listening) for as long as it lives.
class RefusingPort {
public:
    explicit RefusingPort(const QString& host, quint16 port = 0);
    bool isValid() const { return fd_ >= 0; }
    ~RefusingPort();
    quint16 port() const { return port_; }
    QString host() const { return host_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    QString host_;
};

} // namespace linktest
