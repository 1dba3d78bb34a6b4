#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include <QRunnable>

// A stand-in for a measurement on the window's pool: it runs until released, then takes a moment to
// wind down (as a run switches the instrument off) before it reports itself finished.
class HeldTask : public QRunnable {
public:
    HeldTask(std::atomic<bool>& release, std::atomic<bool>& finished,
             std::chrono::milliseconds wind_down = std::chrono::milliseconds(50))
        : release_(release), finished_(finished), wind_down_(wind_down) {}
    void run() override {
        while (!release_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(wind_down_);
        finished_.store(true);
    }

private:
    std::atomic<bool>& release_;
    std::atomic<bool>& finished_;
    const std::chrono::milliseconds wind_down_;
};
