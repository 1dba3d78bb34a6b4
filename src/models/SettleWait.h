#pragma once

#include <atomic>

// Holds for `seconds` on the monotonic clock, polling every millisecond. Returns false as soon
// as a poll finds the stop flag set or `compliance` true (the point then yields no reading), true
// when the time has passed. With 0 s nothing is polled and the result is true whatever the flags.
bool settleWait(double seconds, const std::atomic<bool>& stop, bool compliance);
