#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include <QList>
#include <QString>

#include "TestSandbox.h"

namespace linktest {

// Answers the network search's "quel" datagram on a UDP port, by default this test process's search
// port (bound to all interfaces with address reuse, as instruments and simulators do), from chosen
// loopback addresses, each answer after a pause of its own. Answers only senders on 127.0.0.0/8.
class DiscoveryResponder {
public:
    struct Answer {
        QString from; // a 127.0.0.x address
        int delayMs = 0;
    };
    explicit DiscoveryResponder(QList<Answer> answers, quint16 port = testDiscoveryPort());
    ~DiscoveryResponder();
    bool isValid() const { return fd_ >= 0; }
    int probesSeen() const { return probes_.load(); }

private:
    void run();

    QList<Answer> answers_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> probes_{0};
    std::thread thread_;
};

} // namespace linktest
