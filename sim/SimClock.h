#pragma once

#include <QElapsedTimer>

// Simulated time: wall-clock time since start multiplied by the time-scale factor, so that a
// lifetime test of hours can run through the device's ageing in seconds. Tests may also step it.
class SimClock {
public:
    explicit SimClock(double timeScale = 1.0);

    // Simulated seconds since the clock started.
    double seconds() const;
    double timeScale() const { return scale_; }
    // Moves simulated time forward without waiting (tests, and the scenario's pre-ageing).
    void advance(double simulatedSeconds) { offset_ += simulatedSeconds; }

private:
    QElapsedTimer timer_;
    double scale_;
    double offset_ = 0.0;
};
