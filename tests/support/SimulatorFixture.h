#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QProcess;

// One line of the simulator's command log.
struct SimLogEntry {
    QDateTime time;
    int connection = 0; // 0: serial line (and discovery); TCP connections count from 1
    QString kind;       // "open", "close", "cmd", "reply", "fault", "note", "discovery"
    QString text;
};

// Starts build/sim/quarvel-sim for one test and stops it again. Each simulator gets its own
// 127.0.0.x address (chosen from the process id and a counter, with a retry when the address is
// taken), so test binaries run in parallel; in serial mode it serves a pseudo-terminal instead and
// address() is the device path. The network-search responder is off unless asked for; when on, it
// listens on the test process's own search port, so a test sees only the simulators it started
// itself and no other test's search.
class SimulatorFixture {
public:
    enum class Mode { Tcp, Serial };
    struct Options {
        Mode mode = Mode::Tcp;
        bool discovery = false;
        QStringList args; // further quarvel-sim options (scenario, faults, --time-scale, ...)
    };

    SimulatorFixture();
    ~SimulatorFixture();
    SimulatorFixture(const SimulatorFixture&) = delete;
    SimulatorFixture& operator=(const SimulatorFixture&) = delete;

    // Starts the simulator and waits until it serves; false with lastError() on failure.
    bool start(const Options& options);
    bool start(const QStringList& args = {}) { return start(Options{Mode::Tcp, false, args}); }
    void stop();
    // Started again as it was last started, on the same address: a system switched off and on again
    // (its command log starts afresh). False with lastError() on failure.
    bool restart();
    bool isRunning() const;

    // What the application would be given: "127.0.0.x" on TCP, "/dev/pts/N" in serial mode.
    QString address() const { return mode_ == Mode::Serial ? serial_path_ : ip_; }
    // The instrument link port for address(): 8888 on TCP, 0 for the serial line.
    int port() const { return mode_ == Mode::Serial ? 0 : 8888; }
    QString ip() const { return ip_; }
    QString serialPath() const { return serial_path_; }
    QString logPath() const { return log_path_; }
    QString lastError() const { return error_; }
    QString output() const; // the simulator's stdout and stderr so far

    // The command log, parsed.
    QList<SimLogEntry> log() const;
    // The texts of the "cmd" lines, in order; from a mark on when given.
    QStringList commands(int fromEntry = 0) const;
    // Index of the next log entry, for commands(mark()).
    int mark() const { return static_cast<int>(log().size()); }
    // Waits (with a deadline) until the log satisfies the condition; returns whether it did.
    bool waitForLog(const std::function<bool(const QList<SimLogEntry>&)>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // Waits until at least n commands have been logged since the mark.
    bool waitForCommands(int n, int fromEntry = 0,
                         std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

    // Raw exchange on a new TCP connection (TCP mode only), without the instrument link: sends the command
    // and returns the bytes that arrive until the line has been quiet for quietMs (after the first byte; at
    // most `deadline` in all). With expectReply false it only waits quietMs.
    QByteArray ask(const QString& command, bool expectReply = true, int quietMs = 70,
                   std::chrono::milliseconds deadline = std::chrono::seconds(5)) const;

    static QString simulatorPath();
    static SimLogEntry parseLine(const QString& line);

private:
    bool tryStart(const Options& options, const QString& ip);

    std::unique_ptr<QProcess> process_;
    Mode mode_ = Mode::Tcp;
    Options options_; // as last started
    QString ip_;
    QString serial_path_;
    QString log_path_;
    QString error_;
    mutable QByteArray output_;
    // The log is read incrementally: entries parsed so far and the file offset they end at.
    mutable QList<SimLogEntry> log_cache_;
    mutable qint64 log_offset_ = 0;
};
