#include "quellith/SerialDrain.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <thread>

namespace quellith {

// Polls the output queue instead of calling tcdrain(), which has no time limit and would hang on a
// device that stopped taking data.
bool drainSerialOutput(qintptr handle, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int fd = static_cast<int>(handle);
    for (;;) {
        int pending = 0;
        if (::ioctl(fd, TIOCOUTQ, &pending) != 0)
            return true; // the driver cannot tell; nothing known to wait for
        if (pending <= 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

} // namespace quellith
