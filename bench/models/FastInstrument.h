#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback instrument that answers every command of a run at once (no framing delay, no
// processing time), so that a run's wall time against it is the application's own: its mandated
// waits plus whatever it adds. It tallies the commands it receives, which is what the mandated
// waits are computed from. The pixel draws a steady 2.5 mA and shows 100 lx.
class FastInstrument {
public:
    explicit FastInstrument(const char* address);
    ~FastInstrument();

    bool listening() const { return listen_fd_ >= 0; }

    // Commands received since the last reset, in order.
    std::vector<std::string> commands();
    void reset();

    // The waits the application must make for these commands over TCP, in seconds: before each
    // command a 1 ms pause, after each a 70 ms receive that ends the reply (or, with no reply
    // awaited, the non-waiting read), and the 50 ms pause after each settings command of the
    // channel and the board. `lifetimeSettle`: the lifetime run's output-on waits 1 s instead.
    static double mandatedSeconds(const std::vector<std::string>& commands, bool lifetimeSettle);

private:
    void serve();
    static std::string replyTo(const std::string& command, bool& replies);

    int listen_fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};
