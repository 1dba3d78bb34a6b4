#include "models/SweepEstimate.h"

#include <algorithm>

#include "common/Errors.h"
#include "models/EngineTimings.h"
#include "models/IVLMeasurement.h"
#include "models/ProgressText.h"

using namespace EngineTimings;

SweepEstimate::SweepEstimate(const SettingsDict& settings) {
    // The model's own intake tells the points, the transport and the options, exactly as the run
    // will see them.
    IVLMeasurement probe;
    try {
        if (probe.updateSettings(settings))
            return;
    } catch (const QuarvelError&) {
        return;
    }
    pixels_ = int(probe.pixel_list.size());
    const int forward = int(probe.volt_list.size());
    points_ = probe.hysteresis != 0 ? 2 * forward - 1 : forward;
    valid_ = pixels_ > 0 && points_ > 0;

    const bool tcp = probe.port != 0;
    const bool light = probe.meas_light != 0;
    const bool autoRange = probe.led_auto_range;
    Cost point = kSweepPoint;
    if (light)
        point = point + kLightReading;
    if (autoRange)
        point = point + kRangeAdjust;
    priorPoint_ = seconds(point, tcp) + std::max(0.0, probe.settle_time);
    pointOperations_ = point.operations();

    Cost start = kPixelStart;
    if (light)
        start = start + kLightSensorSetUp;
    // With automatic ranging the search walks down to the range the start voltage needs, and the
    // sweep climbs back as the current grows: reckoned as the longest walk both ways.
    if (autoRange) {
        start = start + kRangeSearchStart + kRangeSearchStep * kRangeSearchMostSteps;
        priorClimb_ = seconds(kRangeClimbStep * kRangeSearchMostSteps, tcp);
    }
    priorLeadIn_ = seconds(start, tcp) + priorPoint_;
    leadInOperations_ = start.operations() + pointOperations_;
    priorSwitchOff_ = seconds(kSwitchOff, tcp);
    switchOffOperations_ = kSwitchOff.operations();
}

void SweepEstimate::pixelStarted(double now) {
    if (ordinal_ > 0 && done_ > 0) {
        switchOffSum_ += now - lastPoint_;
        ++switchOffCount_;
    }
    ++ordinal_;
    done_ = 0;
    pixelStart_ = now;
}

void SweepEstimate::pointMeasured(int pointsOfPixel, double now) {
    if (ordinal_ == 0)
        return; // no pixel announced: nothing to attribute it to
    if (done_ == 0) {
        leadInSum_ += now - pixelStart_;
        ++leadInCount_;
    } else if (pointsOfPixel > done_) {
        const double interval = (now - lastPoint_) / (pointsOfPixel - done_);
        pointSum_ += interval;
        pointCount_ += 1;
        fastestPoint_ = pointCount_ == 1 ? interval : std::min(fastestPoint_, interval);
    }
    done_ = pointsOfPixel;
    lastPoint_ = now;
}

double SweepEstimate::perPoint() const {
    // The waits count as one observation, so a few measured points soon outweigh them.
    return (priorPoint_ + pointSum_) / (1 + pointCount_);
}

double SweepEstimate::linkCost() const {
    // From the fastest point: others also hold range changes, or a busy moment of the computer,
    // which the steps it is applied to need not share.
    if (pointCount_ == 0)
        return 0.0;
    return std::max(0.0, fastestPoint_ - priorPoint_) / pointOperations_;
}

// Until a step has been measured, its waits plus what the link was seen to take per operation.
double SweepEstimate::leadIn() const {
    return leadInCount_ > 0 ? leadInSum_ / leadInCount_ : priorLeadIn_ + leadInOperations_ * linkCost();
}

double SweepEstimate::switchOff() const {
    return switchOffCount_ > 0 ? switchOffSum_ / switchOffCount_
                               : priorSwitchOff_ + switchOffOperations_ * linkCost();
}

double SweepEstimate::remaining(double now) const {
    if (!valid_)
        return 0.0;
    const double point = perPoint();
    // Until a whole pixel has been swept, its range climb is not part of the measured time per
    // point: it is reckoned on top, for the part of the sweep still to come.
    const double climb = ordinal_ > 1 ? 0.0 : priorClimb_;
    const double whole = leadIn() + (points_ - 1) * point + switchOff() + climb;
    // The step under way may overrun its figure: it then counts as ending now, and the steps after
    // it keep their full figures.
    const double climbLeft = climb * (points_ - done_) / points_;
    double current = climbLeft;
    if (ordinal_ == 0) {
        current += std::max(0.0, leadIn() - now) + (points_ - 1) * point + switchOff();
    } else if (done_ == 0) {
        current += std::max(0.0, pixelStart_ + leadIn() - now) + (points_ - 1) * point + switchOff();
    } else if (done_ < points_) {
        current += std::max(0.0, lastPoint_ + point - now) + (points_ - done_ - 1) * point + switchOff();
    } else {
        current += std::max(0.0, lastPoint_ + switchOff() - now);
    }
    const int later = pixels_ - std::max(ordinal_, 1);
    return current + std::max(0, later) * whole;
}

QString SweepEstimate::text(double now) const {
    if (!valid_)
        return QString();
    return QStringList{ProgressText::pixelOf(std::max(ordinal_, 1), pixels_),
                       ProgressText::pointOf(done_, points_), ProgressText::timeLeft(remaining(now))}
        .join(ProgressText::separator());
}
