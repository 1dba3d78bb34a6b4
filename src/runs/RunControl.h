#pragma once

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
