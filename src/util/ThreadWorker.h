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
//
// A run's messages are progress lines (called as a function) or failures the run handles itself
// (failure()), which the window prints in red. Any function of a text converts to a callback that
// receives both kinds alike.
class MessageCallback {
public:
    using Function = std::function<void(const QString&)>;

    MessageCallback() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const QString&> &&
                                                !std::is_same_v<std::decay_t<F>, MessageCallback>>>
    MessageCallback(F message) : message_(std::move(message)) {}
    MessageCallback(Function message, Function failure)
        : message_(std::move(message)), failure_(std::move(failure)) {}

    void operator()(const QString& text) const { message_(text); }
    void failure(const QString& text) const { failure_ ? failure_(text) : message_(text); }

private:
    Function message_;
    Function failure_;
};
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
    void failure(const QString& text); // a failure the run handled itself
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
