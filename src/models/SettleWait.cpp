/*
 * Sleeps in short steps, measuring each time from the fixed start so that oversleeping does not
 * add up.
 */
#include "SettleWait.h"

#include <chrono>
#include <thread>

bool settleWait(double seconds, const std::atomic<bool>& stop, bool compliance) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double elapsed = 0.0;
    while (elapsed < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Checked after the sleep, so a stop during the last step still returns false.
        if (stop.load() || compliance)
            return false;
    }
    return true;
}
