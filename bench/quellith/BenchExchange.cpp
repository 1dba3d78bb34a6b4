// Measures what one command exchange over TCP loopback costs beyond the waits the protocol
// mandates (the 1 ms pause before each command and the 70 ms of silence that ends each reply).
// Target: under 2 ms. Usage: bench_quellith [exchanges] (default 40). Binds 127.0.0.42 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "quellith/Device.h"

namespace {

// Answers every command at once, as a fast instrument would: a measurement row for "oneshot",
// nothing for settings.
void serve(int listenFd, std::atomic<bool>& stop) {
    // Runs on its own thread and serves one connection at a time. The 20 ms poll timeouts in both
    // loops bound how long a stop request goes unnoticed while idle.
    while (!stop) {
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        char buffer[1024];
        while (!stop) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            // The view carries the length read, because the buffer has no terminating null.
            if (std::string_view(buffer, static_cast<std::size_t>(n)).find("oneshot") !=
                std::string_view::npos) {
                static const char reply[] = "[1.000000,0.002500]\n";
                // The size leaves out the string's terminating null. MSG_NOSIGNAL turns a vanished
                // client into an error return, where SIGPIPE would end the process.
                if (::send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL) < 0)
                    break;
            }
        }
        ::close(fd);
    }
}

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty; with
// 40 samples it returns index 20, the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 and is raised to 1, so the statistics below have at
    // least one sample.
    const int exchanges = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;

    const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the kernel picks a free one at bind; getsockname reads it back for
    // the client.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.42", &address.sin_addr);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 4) != 0) {
        std::perror("bind 127.0.0.42");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    std::atomic<bool> stop{false};
    // std::thread copies its arguments and an atomic cannot be copied, hence the reference
    // wrapper.
    std::thread server(serve, listenFd, std::ref(stop));

    // Takes the silence from the library's own limit, so the subtraction follows if that changes;
    // with 70 ms it gives 71 ms per exchange.
    const double mandatedMs = 1.0 + static_cast<double>(quellith::Limits::kSocketReceiveTimeout.count());
    std::vector<double> waiting;
    std::vector<double> nonWaiting;
    std::vector<double> opening;
    for (int i = 0; i < exchanges; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // A new device in each round gives a connect sample every time. It is destroyed after t3,
        // so its teardown falls in none of the three intervals.
        quellith::Device dev(QStringLiteral("127.0.0.42"), port);
        const auto t1 = std::chrono::steady_clock::now();
        dev.word("smu1").word("oneshot").call({1.5});
        const auto t2 = std::chrono::steady_clock::now();
        // Contains no "oneshot", so the server stays silent, and the call is told not to await a
        // response.
        dev.word("smu1").word("set").word("voltage").call({1.5}, {.response = false});
        const auto t3 = std::chrono::steady_clock::now();
        opening.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Only the excess is kept: an exchange of 71.4 ms is recorded as 0.4 ms.
        waiting.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count() - mandatedMs);
        nonWaiting.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count() - mandatedMs);
    }
    // The server must have finished before its listening socket is closed.
    stop = true;
    server.join();
    ::close(listenFd);

    std::printf("exchanges: %d (each: 1 ms pause + 70 ms silence mandated)\n", exchanges);
    std::printf("awaited reply, beyond mandated waits: median %.3f ms, max %.3f ms\n", median(waiting),
                *std::max_element(waiting.begin(), waiting.end()));
    std::printf("no reply awaited, beyond mandated waits: median %.3f ms, max %.3f ms\n", median(nonWaiting),
                *std::max_element(nonWaiting.begin(), nonWaiting.end()));
    std::printf("connect: median %.3f ms\n", median(opening));
    // The medians decide the verdict and the maxima are for information only; a missed target is
    // printed but does not change the exit status.
    std::printf("target: under 2 ms beyond mandated waits: %s\n",
                median(waiting) < 2.0 && median(nonWaiting) < 2.0 ? "met" : "NOT met");
    return 0;
}
