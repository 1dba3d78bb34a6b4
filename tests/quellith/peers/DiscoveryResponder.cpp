/*
 * Plays the instruments' part in the network search over UDP. The constructor binds the socket and
 * starts a thread only if that worked. The thread waits for probes and answers from the configured
 * addresses in turn, until the destructor stops it.
 */
#include "DiscoveryResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace linktest {

DiscoveryResponder::DiscoveryResponder(QList<Answer> answers, quint16 port) : answers_(std::move(answers)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0)
        return;
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Started last, because run reads fd_ and answers_ without a lock.
    thread_ = std::thread([this] { run(); });
}

DiscoveryResponder::~DiscoveryResponder() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Closed after the join, since run uses the descriptor until it ends.
    if (fd_ >= 0)
        ::close(fd_);
}

void DiscoveryResponder::run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_ when no probes come.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buffer[64];
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t n =
            ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (n != 4 || std::string_view(buffer, 4) != "quel")
            continue;
        if ((ntohl(sender.sin_addr.s_addr) >> 24) != 127)
            continue;
        ++probes_;
        for (const Answer& answer : answers_) {
            // Pauses add up: delays of 50 and 100 ms send answers about 50 and 150 ms after the
            // probe.
            if (answer.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
            // A socket of its own, bound to answer.from, makes that address the sender the search
            // sees.
            const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, answer.from.toLatin1().constData(), &from.sin_addr);
            if (::bind(out, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0)
                ::sendto(out, "zelv", 4, 0, reinterpret_cast<sockaddr*>(&sender), sizeof sender);
            ::close(out);
        }
    }
}

} // namespace linktest
