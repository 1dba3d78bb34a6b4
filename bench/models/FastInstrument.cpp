/*
 * Plays a measuring instrument on TCP port 8888 of a given address and computes the least time a
 * client must have waited for the commands it sent. The constructor listens before it starts the
 * thread, so a client can connect as soon as it returns. That thread takes one connection at a
 * time, logs each read as a command and sends the canned answer, if there is one. The log is
 * shared with the caller under a mutex: clear it, run the workload, then pass a copy to the
 * calculation.
 */
#include "FastInstrument.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {
bool startsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}
} // namespace

FastInstrument::FastInstrument(const char* address) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Lets a new run bind the port while connections of an earlier run are still in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(8888);
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 4) != 0) {
        std::perror("bind");
        ::close(listen_fd_);
        // The value -1 makes listening() report the failure and keeps the destructor from closing
        // the descriptor a second time.
        listen_fd_ = -1;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

FastInstrument::~FastInstrument() {
    // The order matters: serve() polls the listening socket until it sees the flag, so the
    // descriptor may be closed only after the join. An idle thread notices the flag within its 20
    // ms poll.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
}

std::vector<std::string> FastInstrument::commands() {
    std::lock_guard lock(mutex_);
    return commands_;
}

void FastInstrument::reset() {
    std::lock_guard lock(mutex_);
    commands_.clear();
}

std::string FastInstrument::replyTo(const std::string& c, bool& replies) {
    replies = true;
    // The prefix is 13 characters long, so "smu1 oneshot 2.5" yields "[2.5,0.0025]" and a newline:
    // the voltage echoed with a fixed current.
    if (startsWith(c, "smu1 oneshot "))
        return "[" + c.substr(13) + ",0.0025]\n";
    if (c == "smu1 get error")
        return "false";
    if (c == "smartio get value pin 15")
        return "1\n";
    if (startsWith(c, "smartio set channel "))
        return c.substr(20) + "\n";
    if (startsWith(c, "smartio set luxenable") || startsWith(c, "smartio initlux") ||
        startsWith(c, "smartio set luxres"))
        return "0\n";
    if (startsWith(c, "smartio get lux"))
        return "100\n";
    if (startsWith(c, "smartio get white"))
        return "130\n";
    if (c == "smartio get rbid")
        return "[70]\n";
    // Any other command, such as "smu1 set enabled 1", stays unanswered; the flag tells the caller
    // so.
    replies = false;
    return {};
}

void FastInstrument::serve() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Sends small replies at once instead of letting Nagle's algorithm hold them back, which
        // would show up as the application's own time.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        char buffer[1024];
        while (!stop_) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 20) <= 0)
                continue;
            // Zero means the client closed the connection and a negative value an error; both lead
            // back to accepting the next one.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            // The application waits at least 70 ms between commands: one read is one command.
            const std::string command(buffer, static_cast<std::size_t>(n));
            {
                // Logged before the reply goes out, so a client that has its answer will find the
                // command in the log.
                std::lock_guard lock(mutex_);
                commands_.push_back(command);
            }
            bool replies = false;
            const std::string reply = replyTo(command, replies);
            if (replies && ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
                break;
        }
        ::close(fd);
    }
}

double FastInstrument::mandatedSeconds(const std::vector<std::string>& commands, bool lifetimeSettle) {
    constexpr double perCommand = 0.001 + 0.070;
    constexpr double pause = 0.050;
    double total = 0.0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string& c = commands[i];
        total += perCommand;
        // Tested first because this command also matches "smu1 set " below. In a lifetime run it
        // costs 0.071 + 1.0 = 1.071 s, otherwise 0.071 + 0.050 = 0.121 s.
        if (lifetimeSettle && c == "smu1 set enabled 1")
            total += 1.0;
        else if (startsWith(c, "smu1 set ") || startsWith(c, "smartio set direction") ||
                 startsWith(c, "smartio set value pin"))
            total += pause;
        // The switch-off disables each sensor right after selecting its channel, then pauses.
        else if (startsWith(c, "smartio set luxenable") && c.size() > 2 &&
                 c.compare(c.size() - 2, 2, " 0") == 0 && i > 0 &&
                 startsWith(commands[i - 1], "smartio set channel"))
            total += pause;
    }
    return total;
}
