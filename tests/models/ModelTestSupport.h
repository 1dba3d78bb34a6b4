#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include "SimulatorFixture.h"
#include "common/ErrorReport.h"
#include "common/SettingsDict.h"
#include "util/ThreadWorker.h"

// Readable test failures for texts and text lists.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << "{";
    for (const QString& text : list)
        *out << "\n  \"" << text.toStdString() << '"';
    *out << " }";
}

namespace ModelTest {

// Settings of a fresh tab, pointed at an instrument address.
SettingsDict characterisationSettings(const QString& address);
SettingsDict lifetimeSettings(const QString& address);

// Pixel parameter file for the simulator: pixels that behave as plain resistors (no light), so a
// test knows the current exactly: pixel 1 draws 0.5 mA at 1 V, pixel 2 5 uA, pixel 3 50 mA,
// pixel 4 0.5 A (beyond every range), pixel 5 is mounted inverted and draws -1 mA at -3 V.
// Pixels 6 to 12 are ordinary light-emitting pixels.
QString writeResistorConfig(const QString& directory);

// Simulator arguments for exact readings: no noise, identical pixels.
QStringList quietArgs();

// Starts a simulator or fails the current test.
void startSimulator(SimulatorFixture& sim, SimulatorFixture::Mode mode, const QStringList& args);

// One model run on a worker on a real pool, with everything the worker emits, in order.
class WorkerRun {
public:
    using RunFunction = std::function<QVariant(const SettingsDict&, const MessageCallback&,
                                               const DataCallback&, const NextCallback&)>;

    explicit WorkerRun(RunFunction function) : function_(std::move(function)) {}

    // Called on this thread for every event as it arrives ("message:<text>", "next:<text>",
    // "measdata", "result", "error", "finished").
    std::function<void(const QString&)> onEvent;

    void start(const SettingsDict& settings);
    bool waitFinished(std::chrono::milliseconds deadline = std::chrono::seconds(120));
    // start + waitFinished.
    bool run(const SettingsDict& settings, std::chrono::milliseconds deadline = std::chrono::seconds(120));

    QStringList events;
    QStringList messages; // progress lines and failures, in order
    QStringList failures; // the failures the run handled itself (red in the window)
    QStringList nexts;
    QList<QVariant> records;
    std::optional<QVariant> result;
    std::optional<ErrorReport> error;
    bool finished = false;

private:
    RunFunction function_;
    QThreadPool pool_;
    QObject context_;
};

template <class Model> WorkerRun::RunFunction runFunctionOf(Model& model) {
    return [&model](const SettingsDict& s, const MessageCallback& m, const DataCallback& d,
                    const NextCallback& n) { return QVariant::fromValue(model.measurement(s, m, d, n)); };
}

// The model's resumed run; `resume` is read when the run starts, so it must outlive the WorkerRun.
template <class Model, class Resume>
WorkerRun::RunFunction resumeFunctionOf(Model& model, const Resume& resume) {
    return [&model, &resume](const SettingsDict& s, const MessageCallback& m, const DataCallback& d,
                             const NextCallback& n) {
        return QVariant::fromValue(model.resumeMeasurement(s, resume, m, d, n));
    };
}

// A loopback TCP peer in front of a simulator: it relays every connection to the simulator, except
// that it answers the n-th command (counted over all connections, from 1) that begins with
// `match` itself with `reply`, without passing it on. This puts a fault in the middle of a run:
// a holder that disappears at the second pixel, a lid that opens at the second sensor.
class ReplyOverrideProxy {
public:
    // What happens to the chosen command instead of passing it on.
    enum class Fault {
        Reply,          // answered with `reply`
        Silent,         // never answered
        Close,          // the connection is closed: a link lost mid-command
        CloseAndRefuse, // closed, and every later connection refused: a link gone for good
        SilentForGood   // neither it nor any later command is answered or passed on
    };

    ReplyOverrideProxy(const QString& targetIp, const QString& match, int occurrence, const QByteArray& reply,
                       Fault fault = Fault::Reply);
    ~ReplyOverrideProxy();

    bool start();            // listens on an address of its own, port 8888
    QString address() const; // what the model is given
    int overridden() const;  // how many replies were replaced (0 or 1)

private:
    class Thread;
    std::unique_ptr<Thread> thread_;
};

// The simulator's whole command log, for failure messages.
std::string logText(const SimulatorFixture& sim);
// The error report of a run that should not have failed, with the simulator's log.
std::string failureText(const WorkerRun& run, const SimulatorFixture& sim);

// Index of the first command at or after `from` that begins with `prefix`; -1 when none.
int indexOf(const QStringList& commands, const QString& prefix, int from = 0);
int countOf(const QStringList& commands, const QString& prefix);

} // namespace ModelTest
