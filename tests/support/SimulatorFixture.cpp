/*
 * Runs the simulator as a child process and follows it in two ways: its console output tells when
 * it is ready or why it failed, and its log file tells what it did. start chooses addresses and
 * tryStart does one launch, after stopping any earlier process. output() and log() are const but
 * move mutable buffers forward, so each call takes in what is new and the waiting methods can
 * simply call them again.
 */
#include "SimulatorFixture.h"

#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include "TestSandbox.h"
#include "TestSupport.h"

namespace {
// Shared by addresses and log file names, so each attempt made by start() uses two numbers.
std::atomic<int> g_counter{0};
constexpr int kAttempts = 24;

QString nextAddress() {
    // Hosts 2..254 of 127.0.0.0/24; 127.0.0.1 stays free for manual runs.
    const int n = g_counter.fetch_add(1);
    const qint64 pid = QCoreApplication::applicationPid();
    // The remainder is 0 to 252, which gives hosts 2 to 254. With process id 1000 and n = 0, 7000
    // % 253 is 169, so the host is 171; the next attempt has n = 2 and gets 173.
    const int host = 2 + static_cast<int>((pid * 7 + n) % 253);
    return QStringLiteral("127.0.0.%1").arg(host);
}
} // namespace

SimulatorFixture::SimulatorFixture() = default;

SimulatorFixture::~SimulatorFixture() {
    stop();
}

QString SimulatorFixture::simulatorPath() {
    return TestSupport::binaryPath(QStringLiteral("sim/quarvel-sim"));
}

bool SimulatorFixture::start(const Options& options) {
    stop();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (tryStart(options, nextAddress()))
            return true;
        // Only an address already in use is worth another try.
        if (!output().contains(QLatin1String("cannot listen")))
            return false;
    }
    return false;
}

// Goes straight to tryStart, so the address is kept and there is a single attempt: an address in
// use is a failure here.
bool SimulatorFixture::restart() {
    const Options options = options_;
    return tryStart(options, ip_);
}

bool SimulatorFixture::tryStart(const Options& options, const QString& ip) {
    // Has to come before the clearing below, because stop() adds the old process's last output to
    // output_.
    stop();
    options_ = options;
    error_.clear();
    output_.clear();
    mode_ = options.mode;
    ip_ = ip;
    serial_path_.clear();
    // A new number gives each launch its own log file, so the cached entries and the offset must
    // start again with it.
    const int n = g_counter.fetch_add(1);
    log_cache_.clear();
    log_offset_ = 0;
    log_path_ = QDir::tempPath() +
                QStringLiteral("/quarvel-sim-%1-%2.log").arg(QCoreApplication::applicationPid()).arg(n);

    QStringList args{"--address", ip, "--log", log_path_, "--watch-parent"};
    if (options.mode == Mode::Serial)
        args << "--serial"
             << "--no-tcp";
    if (options.discovery)
        args << "--discovery-port" << QString::number(ensureDiscoveryPort());
    else
        args << "--no-discovery";
    args << options.args;

    process_ = std::make_unique<QProcess>();
    // Merged, so output() holds both the ready line and any error text, whichever stream they came
    // on.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(simulatorPath(), args);
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(simulatorPath(), process_->errorString());
        process_.reset();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        const QString out = output();
        if (out.contains(QLatin1String("quarvel-sim: ready"))) {
            // The output is searched only once the ready line is there, so the serial line has to
            // be out by then. The prefix is 20 characters: "quarvel-sim: serial /dev/pts/4" gives
            // "/dev/pts/4".
            for (const QString& line : out.split('\n'))
                if (line.startsWith(QLatin1String("quarvel-sim: serial ")))
                    serial_path_ = line.mid(20).trimmed();
            return true;
        }
        // The ended process stays in process_, so the output() call in start() can still collect
        // bytes that came after `out` was read.
        if (process_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("quarvel-sim exited: %1").arg(out.trimmed());
            return false;
        }
        process_->waitForReadyRead(100);
    }
    error_ = QStringLiteral("quarvel-sim did not become ready: %1").arg(output().trimmed());
    stop();
    return false;
}

void SimulatorFixture::stop() {
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        // Asks first and kills only after 3 seconds.
        process_->terminate();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    // Called for its effect: it moves the last bytes into output_, which stays readable after the
    // process object is gone.
    output();
    process_.reset();
}

bool SimulatorFixture::isRunning() const {
    return process_ && process_->state() == QProcess::Running;
}

QString SimulatorFixture::output() const {
    if (process_)
        output_ += process_->readAll();
    return QString::fromLocal8Bit(output_);
}

// A line is time, connection, kind and an optional text, split at the first three spaces, so the
// text may hold spaces itself: "T 1 cmd a b" gives the text "a b". With fewer than two spaces the
// entry stays at its defaults.
SimLogEntry SimulatorFixture::parseLine(const QString& line) {
    SimLogEntry e;
    const int a = line.indexOf(' ');
    const int b = a < 0 ? -1 : line.indexOf(' ', a + 1);
    if (b < 0)
        return e;
    int c = line.indexOf(' ', b + 1);
    e.time = QDateTime::fromString(line.left(a), Qt::ISODateWithMs);
    e.connection = line.mid(a + 1, b - a - 1).toInt();
    if (c < 0) {
        e.kind = line.mid(b + 1);
    } else {
        e.kind = line.mid(b + 1, c - b - 1);
        e.text = line.mid(c + 1);
    }
    return e;
}

QList<SimLogEntry> SimulatorFixture::log() const {
    QFile file(log_path_);
    if (!file.open(QIODevice::ReadOnly))
        return log_cache_;
    if (file.size() < log_offset_) { // a new simulator started on this fixture
        log_cache_.clear();
        log_offset_ = 0;
    }
    file.seek(log_offset_);
    const QByteArray fresh = file.readAll();
    // A line still being written has no line end yet; it is read next time.
    const int end = fresh.lastIndexOf('\n');
    // For "abc\nde" the end is 3: "abc" is parsed, the offset moves on by 4, and "de" is read
    // again with the rest of its line.
    if (end < 0)
        return log_cache_;
    for (const QByteArray& line : fresh.left(end).split('\n'))
        log_cache_ << parseLine(QString::fromUtf8(line));
    log_offset_ += end + 1;
    return log_cache_;
}

// fromEntry counts log entries of every kind, not commands, which is what mark() returns. A
// negative value means the start.
QStringList SimulatorFixture::commands(int fromEntry) const {
    QStringList out;
    const QList<SimLogEntry> entries = log();
    for (int i = std::max(0, fromEntry); i < entries.size(); ++i)
        if (entries[i].kind == QLatin1String("cmd"))
            out << entries[i].text;
    return out;
}

bool SimulatorFixture::waitForLog(const std::function<bool(const QList<SimLogEntry>&)>& condition,
                                  std::chrono::milliseconds deadline) const {
    return TestSupport::waitFor([&] { return condition(log()); }, deadline);
}

bool SimulatorFixture::waitForCommands(int n, int fromEntry, std::chrono::milliseconds deadline) const {
    return TestSupport::waitFor([&] { return commands(fromEntry).size() >= n; }, deadline);
}

QByteArray SimulatorFixture::ask(const QString& command, bool expectReply, int quietMs,
                                 std::chrono::milliseconds deadline) const {
    QTcpSocket socket;
    socket.connectToHost(ip_, 8888);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(command.toUtf8());
    socket.flush();
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < deadline.count()) {
        // Each arrival restarts the quiet time: with 70 ms, a reply whose last bytes come at 200
        // ms is returned at about 270 ms. While an expected reply has not begun, a quiet spell
        // only leads to another wait, until the deadline passes or the connection drops.
        if (socket.waitForReadyRead(quietMs)) {
            reply += socket.readAll();
            continue;
        }
        if (!reply.isEmpty() || !expectReply || socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    socket.disconnectFromHost();
    // The socket may already be closed here, and waitForDisconnected is meant only for one that is
    // not.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return reply;
}
