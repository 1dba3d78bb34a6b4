#pragma once

#include <chrono>

#include <QtGlobal>

namespace quellith {

// Waits until the system has sent everything written to the serial port behind handle, at most
// limit. Returns false when output is still pending at the limit. (Qt offers no drain of its own.)
bool drainSerialOutput(qintptr handle, std::chrono::milliseconds limit);

} // namespace quellith
