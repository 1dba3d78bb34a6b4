/*
 * Repeats an operation across a lost link until it succeeds, a stop is requested or the time limit
 * runs out. run keeps the state of the outage in members, so a later call carries on with the same
 * start time and wait. waitForAttempt holds the timing rule and touches no member, which lets
 * other code use it with its own values.
 */
#include "models/ConnectionRetry.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "common/Errors.h"
#include "common/Logger.h"
#include "models/ModelMessages.h"

namespace {
const Logger& log() {
    static const Logger logger(QStringLiteral("models"));
    return logger;
}
// A stop request during a wait is seen within this.
constexpr std::chrono::milliseconds StopPoll{10};
} // namespace

std::chrono::milliseconds ConnectionRetry::reconnectLimit() {
    bool ok = false;
    const double seconds = qEnvironmentVariable("QUARVEL_RECONNECT_LIMIT").trimmed().toDouble(&ok);
    // Unset or unreadable text, NaN, infinity, zero, negative values and more than 86400 seconds
    // all fall through to the default. A value of 0.5 gives 500 ms.
    if (ok && std::isfinite(seconds) && seconds > 0 && seconds <= 86400)
        return std::chrono::milliseconds(qint64(seconds * 1000));
    return kReconnectLimit;
}

ConnectionRetry::ConnectionRetry(QString address, std::chrono::milliseconds limit,
                                 const std::atomic<bool>& stop, MessageCallback message_callback)
    : address_(std::move(address)), limit_(limit), stop_(stop),
      message_callback_(std::move(message_callback)) {}

bool ConnectionRetry::waitForAttempt(std::chrono::steady_clock::time_point since,
                                     std::chrono::milliseconds limit, std::chrono::milliseconds& wait,
                                     const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    // Measured from the loss of the link, not from this call, so time spent inside failing
    // attempts uses up the limit too.
    const Clock::time_point giveUp = since + limit;
    const Clock::time_point now = Clock::now();
    if (now >= giveUp || stop)
        return false;
    // The last attempt comes at the limit itself.
    const Clock::time_point next = std::min(now + wait, giveUp);
    // Doubles the caller's variable for the next call. With a 120 s limit and attempts that fail
    // at once, they come at about 1, 3, 7, 15, 31, 63 and 120 s, the last one cut short from 127.
    wait *= 2;
    while (Clock::now() < next) {
        if (stop)
            return false;
        // Sleeps in short slices so that a stop is noticed. If the remainder has just become
        // negative, sleep_for returns at once.
        std::this_thread::sleep_for(std::min<Clock::duration>(StopPoll, next - Clock::now()));
    }
    return !stop;
}

ConnectionRetry::Outcome ConnectionRetry::run(const std::function<void()>& operation) {
    for (;;) {
        try {
            operation();
            if (lost_) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - lost_at_).count();
                lost_ = false;
                log().info(
                    QStringLiteral("The connection to %1 is back after %2 s.").arg(address_).arg(seconds));
                message_callback_(ModelMessages::connectionRestored(int(std::lround(seconds))));
            }
            return Outcome::Done;
        } catch (const IOError& e) {
            // Connection and serial-port failures alike: the link, not the instrument, failed.
            cause_ = QString::fromUtf8(e.what());
            // Only the first failure of an outage sets the start time and the wait. Resetting them
            // on later failures would keep moving the limit.
            if (!lost_) {
                lost_ = true;
                lost_at_ = std::chrono::steady_clock::now();
                wait_ = kFirstWait;
                log().warning(QStringLiteral("The connection to %1 is lost: %2").arg(address_, cause_));
                message_callback_.failure(ModelMessages::connectionLost(address_));
            } else {
                log().info(QStringLiteral("Still no connection to %1: %2").arg(address_, cause_));
            }
        }
        // lost_ stays set on both exits, so a later run after the limit makes one attempt and
        // gives out if that fails.
        if (!waitForAttempt(lost_at_, limit_, wait_, stop_))
            return stop_ ? Outcome::Stopped : Outcome::GaveOut;
    }
}
