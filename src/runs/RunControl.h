#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QTimer>

class MessageSink;
class QThreadPool;
class Worker;

// One measurement run on a worker, for the window's presenters and quarvel-cli alike: starts the
// worker on the pool, relays the run's messages to a sink, and carries stop requests to the model.
// A model clears its stop request as its run begins, so a request made while the worker is still
// waiting for a thread or starting up would be lost; a request is therefore repeated until the run
// has ended.
class RunControl : public QObject {
    Q_OBJECT
public:
    // `setStop` asks the model to stop; it is called on this object's thread.
    RunControl(QThreadPool& pool, std::function<void()> setStop, QObject* parent = nullptr);

    // Starts the worker. The caller connects the worker's other signals before; messages go to the
    // sink (which must outlive the run) when one is given.
    void start(Worker* worker, MessageSink* sink);

    // Asks the model to stop, and during a run again and again until the run ends.
    void requestStop();

    bool running() const { return running_; }
    bool stopRequested() const { return stop_requested_; }

    // How often a stop request is repeated while the run goes on.
    static constexpr int STOP_REPEAT_MS = 50;

    // The whole of an end from outside (a signal, the session's end, a confirmed close) is bound to
    // this: the point in progress, the switch-off (about 1.5 s on a serial line, 4.5 s on TCP) and
    // the last rows, with seconds to spare. Past it the program ends without waiting.
    static constexpr std::chrono::seconds END_BOUND{20};
    // Kept free at the end of the bound for the report of what could not be written and the exit.
    static constexpr std::chrono::milliseconds END_MARGIN{1000};
    // How long the last rows and the record's end may take once a run has returned by itself.
    static constexpr std::chrono::milliseconds WRITE_BOUND{15000};

signals:
    // The run's `finished` has arrived: every signal of the run has been delivered.
    void ended();

private:
    void onFinished();

    QThreadPool& pool_;
    std::function<void()> set_stop_;
    QTimer repeat_;
    bool running_ = false;
    bool stop_requested_ = false;
};
