#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include <QString>

#include "util/ThreadWorker.h"

// Rides out a lost connection to the instrument during a lifetime test: an operation that meets a
// connection or serial-port failure is repeated on a new connection after 1, 2, 4, ... s until it
// goes through or the limit has passed since the link was lost. One outage spans every operation
// that meets it; the run's log says once that the link is lost and once that it is back.
class ConnectionRetry {
public:
    // How long a test keeps trying to reach its system, and then to switch it off.
    static constexpr std::chrono::seconds kReconnectLimit{120};
    // The limit a run uses: QUARVEL_RECONNECT_LIMIT (seconds) when it holds a positive number, so
    // that tests need not wait minutes, otherwise kReconnectLimit.
    static std::chrono::milliseconds reconnectLimit();
    // The first wait before an operation is repeated; each further wait doubles.
    static constexpr std::chrono::milliseconds kFirstWait{1000};

    // How an operation ended.
    enum class Outcome { Done, Stopped, GaveOut };

    ConnectionRetry(QString address, std::chrono::milliseconds limit, const std::atomic<bool>& stop,
                    MessageCallback message_callback);

    // Runs the operation until it goes through (Done), a stop is requested while it waits
    // (Stopped), or the limit has passed (GaveOut; cause() says why). Other failures go on
    // unchanged. The operation must leave the run's state as it found it when it fails.
    Outcome run(const std::function<void()>& operation);

    // Whether the link is lost now (an operation failed and none has gone through since).
    bool lost() const { return lost_; }
    // The last failure's text.
    const QString& cause() const { return cause_; }

    // Waits for the next attempt of an outage that began at `since`: false, without waiting,
    // when the limit has passed or a stop has been requested. Shared with the switch-off after an
    // outage, which keeps to the same bound.
    static bool waitForAttempt(std::chrono::steady_clock::time_point since, std::chrono::milliseconds limit,
                               std::chrono::milliseconds& wait, const std::atomic<bool>& stop);

private:
    QString address_;
    std::chrono::milliseconds limit_;
    const std::atomic<bool>& stop_;
    MessageCallback message_callback_;
    bool lost_ = false;
    std::chrono::steady_clock::time_point lost_at_;
    std::chrono::milliseconds wait_{kFirstWait};
    QString cause_;
};
