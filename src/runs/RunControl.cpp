/*
 * Runs one worker on the pool and, once a stop is asked for, lets a timer repeat the request until
 * the worker's finished signal arrives.
 */
#include "runs/RunControl.h"

#include <QThreadPool>

#include "runs/MessageSink.h"
#include "util/ThreadWorker.h"

RunControl::RunControl(QThreadPool& pool, std::function<void()> setStop, QObject* parent)
    : QObject(parent), pool_(pool), set_stop_(std::move(setStop)) {
    repeat_.setInterval(STOP_REPEAT_MS);
    connect(&repeat_, &QTimer::timeout, this, [this] { set_stop_(); });
}

void RunControl::start(Worker* worker, MessageSink* sink) {
    WorkerSignals* signals_ = worker->workerSignals();
    if (sink) {
        connect(signals_, &WorkerSignals::message, this,
                [sink](const QString& text) { sink->message(text); });
        connect(signals_, &WorkerSignals::failure, this,
                [sink](const QString& text) { sink->failure(text); });
    }
    connect(signals_, &WorkerSignals::finished, this, &RunControl::onFinished);
    running_ = true;
    stop_requested_ = false;
    // Comes after the connections: the worker may emit as soon as the pool has it, and a missed
    // finished would leave running_ set and the timer repeating.
    pool_.start(worker);
}

void RunControl::requestStop() {
    set_stop_();
    if (!running_)
        return;
    stop_requested_ = true;
    repeat_.start();
}

void RunControl::onFinished() {
    repeat_.stop();
    running_ = false;
    emit ended();
}
