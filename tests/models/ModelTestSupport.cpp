/*
 * Prepares settings and simulator input for model tests, runs a model on a pool thread while
 * recording its signals, and can put a TCP relay with one planned fault between model and
 * simulator. WorkerRun::start connects the recording slots before it queues the worker; they run
 * in the thread of context_, and waitFinished waits for the flag that the finished slot sets. The
 * relay's sockets live in a thread of their own: run() binds an address, releases a semaphore and
 * then serves connections from its event loop. start() waits for that semaphore, so address() is
 * meaningful only after start() has returned true.
 */
#include "ModelTestSupport.h"

#include <atomic>
#include <semaphore>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "TestSupport.h"
#include "models/SettingsDefaults.h"

namespace ModelTest {

SettingsDict characterisationSettings(const QString& address) {
    SettingsDict settings = SettingsDefaults::initialCharacterisation();
    settings.set("SYSTEM", "address", address);
    return settings;
}

SettingsDict lifetimeSettings(const QString& address) {
    SettingsDict settings = SettingsDefaults::initialLifetime();
    settings.set("SYSTEM", "address", address);
    return settings;
}

QString writeResistorConfig(const QString& directory) {
    const QString path = directory + "/resistors.ini";
    QFile file(path);
    // An empty path tells the caller that the file could not be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // A turn-on voltage far beyond reach leaves only the shunt: I = V / shunt_ohm.
    file.write("[pixel1]\nturn_on_v=1000\nseries_ohm=0\nshunt_ohm=2000\n"
               "[pixel2]\nturn_on_v=1000\nseries_ohm=0\nshunt_ohm=200000\n"
               "[pixel3]\nturn_on_v=1000\nseries_ohm=0\nshunt_ohm=20\n"
               "[pixel4]\nturn_on_v=1000\nseries_ohm=0\nshunt_ohm=2\n"
               "[pixel5]\nturn_on_v=1000\nseries_ohm=0\nshunt_ohm=3000\ninverted=1\n");
    return path;
}

QStringList quietArgs() {
    return {"--noise", "0", "--spread", "0"};
}

void startSimulator(SimulatorFixture& sim, SimulatorFixture::Mode mode, const QStringList& args) {
    SimulatorFixture::Options options;
    options.mode = mode;
    options.args = args;
    // ASSERT_TRUE needs a void function and leaves only this one: a caller that must not go on
    // without a simulator has to check for a fatal failure itself.
    ASSERT_TRUE(sim.start(options)) << sim.lastError().toStdString() << "\n" << sim.output().toStdString();
}

void WorkerRun::start(const SettingsDict& settings) {
    auto* worker = new Worker(function_, settings);
    WorkerSignals* s = worker->workerSignals();
    // Each slot keeps its own copy of this lambda, because the local one is gone when start()
    // returns. The slots store their data before calling it, so onEvent already sees the updated
    // lists and flags.
    auto note = [this](const QString& event) {
        events << event;
        if (onEvent)
            onEvent(event);
    };
    QObject::connect(s, &WorkerSignals::message, &context_, [this, note](const QString& text) {
        messages << text;
        note("message:" + text);
    });
    // A failure goes into both text lists but makes only one event, "failure:<text>".
    QObject::connect(s, &WorkerSignals::failure, &context_, [this, note](const QString& text) {
        messages << text;
        failures << text;
        note("failure:" + text);
    });
    QObject::connect(s, &WorkerSignals::next_signal, &context_, [this, note](const QString& text) {
        nexts << text;
        note("next:" + text);
    });
    QObject::connect(s, &WorkerSignals::measdata, &context_, [this, note](const QVariant& record) {
        records << record;
        note("measdata");
    });
    QObject::connect(s, &WorkerSignals::result, &context_, [this, note](const QVariant& value) {
        result = value;
        note("result");
    });
    QObject::connect(s, &WorkerSignals::error, &context_, [this, note](const ErrorReport& report) {
        error = report;
        note("error");
    });
    QObject::connect(s, &WorkerSignals::finished, &context_, [this, note] {
        finished = true;
        note("finished");
    });
    // Queued last, so that no signal can be emitted before its slot is connected.
    pool_.start(worker);
}

bool WorkerRun::waitFinished(std::chrono::milliseconds deadline) {
    // The flag changes only when the finished slot runs in context_'s thread, so that thread's
    // events must be delivered during the wait.
    return TestSupport::waitFor([this] { return finished; }, deadline);
}

bool WorkerRun::run(const SettingsDict& settings, std::chrono::milliseconds deadline) {
    start(settings);
    return waitFinished(deadline);
}

std::string logText(const SimulatorFixture& sim) {
    QFile file(sim.logPath());
    if (!file.open(QIODevice::ReadOnly))
        return "(no simulator log)";
    return file.readAll().toStdString();
}

std::string failureText(const WorkerRun& run, const SimulatorFixture& sim) {
    // Empty for a run without an error, so it can be streamed into any assertion.
    if (!run.error)
        return {};
    return run.error->full_traceback.toStdString() + "\nSimulator log:\n" + logText(sim);
}

int indexOf(const QStringList& commands, const QString& prefix, int from) {
    // A negative start counts as 0, and one past the end gives -1. To find the next match after
    // index i, pass i + 1.
    for (int i = std::max(0, from); i < commands.size(); ++i)
        if (commands[i].startsWith(prefix))
            return i;
    return -1;
}

int countOf(const QStringList& commands, const QString& prefix) {
    int n = 0;
    for (const QString& c : commands)
        n += c.startsWith(prefix) ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------------------

class ReplyOverrideProxy::Thread : public QThread {
public:
    Thread(QString targetIp, QString match, int occurrence, QByteArray reply, Fault fault)
        : target_(std::move(targetIp)), match_(std::move(match)), occurrence_(occurrence),
          reply_(std::move(reply)), fault_(fault) {}

    QString address;
    std::atomic<int> seen{0};
    // Counts the planned fault of whichever kind, not just a replaced reply. Atomic because the
    // test reads it while the relay runs.
    std::atomic<int> replaced{0};
    // Hands over address and listening, which are plain members: run() writes them before the
    // release, and start() reads listening only after the acquire.
    std::binary_semaphore ready{0};
    bool listening = false;

protected:
    void run() override {
        QTcpServer server;
        // An address of its own on port 8888, clear of the simulators' addresses.
        const int base = int(QCoreApplication::applicationPid() % 200) + 20;
        for (int host = 1; host < 250 && !listening; ++host) {
            address = QStringLiteral("127.213.%1.%2").arg(base).arg(host);
            listening = server.listen(QHostAddress(address), 8888);
        }
        server_ = &server;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* client = server.nextPendingConnection()) {
                if (refusing_)
                    client->abort();
                else
                    relay(client);
            }
        });
        // Released even when no address could be bound, or start() would block for good.
        ready.release();
        if (listening)
            exec();
    }

private:
    void relay(QTcpSocket* client) {
        // A child of the client socket, so deleting the client deletes both ends of the relay.
        auto* upstream = new QTcpSocket(client);
        upstream->connectToHost(target_, 8888);
        upstream->waitForConnected(2000);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream] {
            const QByteArray data = client->readAll();
            // The bytes have been read and are dropped. The flag belongs to the whole relay, so
            // this silences every connection, not just the one that met the fault.
            if (silent_)
                return;
            // One batch of bytes is taken as one command. Only matching ones raise the count, and
            // the equality holds once: with occurrence 2 the first match is passed on, the second
            // meets the fault and the third is passed on again.
            if (QString::fromUtf8(data).startsWith(match_) && ++seen == occurrence_) {
                ++replaced;
                switch (fault_) {
                case Fault::Reply:
                    client->write(reply_);
                    break;
                case Fault::Silent:
                    break;
                case Fault::SilentForGood:
                    silent_ = true;
                    break;
                case Fault::CloseAndRefuse:
                    refusing_ = true;
                    // Stops listening only; other connections already open are still relayed.
                    server_->close(); // later connects are refused by the system
                    [[fallthrough]];
                case Fault::Close:
                    upstream->abort();
                    client->abort();
                    // Deleted later because this code runs inside a signal of that same socket.
                    // The disconnected slot may ask for it as well, which does no harm.
                    client->deleteLater();
                    break;
                }
                return;
            }
            upstream->write(data);
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [client, upstream] { client->write(upstream->readAll()); });
        // Closing either side closes the other, so the model notices when the simulator hangs up,
        // and the reverse.
        QObject::connect(upstream, &QTcpSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
    }

    QString target_;
    QString match_;
    int occurrence_;
    QByteArray reply_;
    Fault fault_;
    // Points at a local of run(), so it is valid only while that function is running.
    QTcpServer* server_ = nullptr;
    // This flag and silent_ need no lock: only slots in the relay's own thread touch them.
    bool refusing_ = false;
    bool silent_ = false;
};

ReplyOverrideProxy::ReplyOverrideProxy(const QString& targetIp, const QString& match, int occurrence,
                                       const QByteArray& reply, Fault fault)
    : thread_(std::make_unique<Thread>(targetIp, match, occurrence, reply, fault)) {}

ReplyOverrideProxy::~ReplyOverrideProxy() {
    // The thread must have ended before its object is destroyed. Leaving the event loop lets run()
    // return, which closes the server and its sockets in the thread that made them.
    if (thread_->isRunning()) {
        thread_->quit();
        thread_->wait();
    }
}

bool ReplyOverrideProxy::start() {
    thread_->start();
    thread_->ready.acquire();
    return thread_->listening;
}

QString ReplyOverrideProxy::address() const {
    // After a failed start() this is the last address tried, not a usable one.
    return thread_->address;
}

int ReplyOverrideProxy::overridden() const {
    return thread_->replaced;
}

} // namespace ModelTest
