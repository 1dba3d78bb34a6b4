#include "quellith/SerialDrain.h"

#include <windows.h>

namespace quellith {

// Writes on Windows serial handles complete only when the driver has taken the bytes;
// FlushFileBuffers waits for the driver to send them.
bool drainSerialOutput(qintptr handle, std::chrono::milliseconds) {
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

} // namespace quellith
