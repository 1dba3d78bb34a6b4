#pragma once

#include <QString>

#include "common/SettingsDict.h"

// Time left of a characterisation run. Before anything is measured it is the sum of the waits the
// run is bound to (EngineTimings) and the settle times of its points; as the run goes on, the time
// actually taken per point, to start a pixel and to switch it off replaces those figures.
//
// Times are seconds on one monotonic clock of the caller's choosing (RunProgress uses the time
// since the start). Feed it the run's progress as the worker reports it: pixelStarted for every
// announced pixel, pointMeasured for every record.
class SweepEstimate {
public:
    // Settings the model's intake would refuse give an estimate that is not valid().
    explicit SweepEstimate(const SettingsDict& settings);

    bool valid() const { return valid_; }
    int pixelCount() const { return pixels_; }
    int pointsPerPixel() const { return points_; }
    // 1-based position of the pixel being measured; 0 before the first.
    int pixelOrdinal() const { return ordinal_; }
    int pointsDone() const { return done_; }

    void pixelStarted(double now);
    // The record of the current pixel now holds `pointsOfPixel` points.
    void pointMeasured(int pointsOfPixel, double now);

    // Seconds until the run will have switched the last pixel off.
    double remaining(double now) const;
    // "Pixel 2 of 4 · point 17 of 51 · about 1 min 20 s left"; empty when not valid.
    QString text(double now) const;

    // The figures in use: time per point, from a pixel's start to its first point, and from its
    // last point to the next pixel's start (switch-off).
    double perPoint() const;
    double leadIn() const;
    double switchOff() const;
    // What the link takes per operation beyond its waits, from the fastest point measured so far.
    double linkCost() const;

private:
    bool valid_ = false;
    int pixels_ = 0;
    int points_ = 0;

    double priorPoint_ = 0.0;
    double priorLeadIn_ = 0.0;
    double priorSwitchOff_ = 0.0;
    double priorClimb_ = 0.0; // range changes during one pixel's sweep
    int pointOperations_ = 1;
    int leadInOperations_ = 0;
    int switchOffOperations_ = 0;

    int ordinal_ = 0;
    int done_ = 0;
    double pixelStart_ = 0.0;
    double lastPoint_ = 0.0;
    bool pixelHasPoint_ = false; // some pixel already had a point

    double pointSum_ = 0.0;
    int pointCount_ = 0;
    double fastestPoint_ = 0.0;
    double leadInSum_ = 0.0;
    int leadInCount_ = 0;
    double switchOffSum_ = 0.0;
    int switchOffCount_ = 0;
};
