/*
 * Scales elapsed real time to simulated seconds; stepped time is added unscaled.
 */
#include "SimClock.h"

SimClock::SimClock(double timeScale) : scale_(timeScale > 0 ? timeScale : 1.0) {
    timer_.start();
}

double SimClock::seconds() const {
    return static_cast<double>(timer_.nsecsElapsed()) * 1e-9 * scale_ + offset_;
}
