#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QVariant>

#include "common/ErrorReport.h"

// The three callbacks a run function receives. They may be called from the pool thread at any
// time during the run; each call becomes one queued signal, delivered in the order of the calls.
using MessageCallback = std::function<void(const QString&)>;
using DataCallback = std::function<void(const QVariant&)>; // a record, carried as a copy
using NextCallback = std::function<void(const QString&)>;

// The signals of one run. Created on the thread that creates the worker, so receivers there are
// reached through queued connections. It deletes itself (deleteLater, on its own thread) once
// `finished` has been delivered, so it outlives the runnable the pool disposes of.
class WorkerSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void finished();
    void error(const ErrorReport& report);
    void result(const QVariant& value);
    void measdata(const QVariant& record);
    void message(const QString& text);
    void next_signal(const QString& text);
};

// One call of a run function as a QThreadPool task. The run function is called with the
// positional arguments given at construction followed by message_callback, data_callback and
// next_callback. What it returns is emitted through `result` (wrapped in a QVariant; a void
// function yields an invalid QVariant); an exception is caught and emitted through `error` as
// an error report. `finished` always comes last. The pool auto-deletes the worker after run().
class Worker : public QRunnable {
public:
    template <class Function, class... Args> explicit Worker(Function function, Args... args);
    ~Worker() override;

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Connect to these before handing the worker to the pool.
    WorkerSignals* workerSignals() const { return worker_signals_; }

    void run() override;

private:
    using Invocation =
        std::function<QVariant(const MessageCallback&, const DataCallback&, const NextCallback&)>;

    void setUp(Invocation invocation);

    template <class Result> static QVariant toVariant(Result&& value) {
        if constexpr (std::is_same_v<std::decay_t<Result>, QVariant>)
            return std::forward<Result>(value);
        else
            return QVariant::fromValue(std::forward<Result>(value));
    }

    Invocation invocation_;
    WorkerSignals* worker_signals_ = nullptr;
    MessageCallback message_callback_;
    DataCallback data_callback_;
    NextCallback next_callback_;
    bool ran_ = false;
};

template <class Function, class... Args> Worker::Worker(Function function, Args... args) {
    setUp([function = std::move(function), arguments = std::make_tuple(std::move(args)...)](
              const MessageCallback& message_callback, const DataCallback& data_callback,
              const NextCallback& next_callback) mutable -> QVariant {
        return std::apply(
            [&](auto&... positional) -> QVariant {
                using Result =
                    std::invoke_result_t<Function&, decltype(positional)..., const MessageCallback&,
                                         const DataCallback&, const NextCallback&>;
                if constexpr (std::is_void_v<Result>) {
                    std::invoke(function, positional..., message_callback, data_callback, next_callback);
                    return QVariant();
                } else {
                    return toVariant(
                        std::invoke(function, positional..., message_callback, data_callback, next_callback));
                }
            },
            arguments);
    });
}
