#include "models/LifetimeEstimate.h"

#include <algorithm>
#include <cmath>

#include "common/Errors.h"
#include "models/EngineTimings.h"
#include "models/LifeMeasurement.h"
#include "models/ProgressText.h"

using namespace EngineTimings;

LifetimeEstimate::LifetimeEstimate(const SettingsDict& settings) {
    LifeMeasurement probe;
    try {
        probe.updateSettings(settings);
    } catch (const QuarvelError&) {
        return;
    }
    valid_ = std::isfinite(probe.duration) && std::isfinite(probe.interval) && probe.duration >= 0;
    if (!valid_)
        return;
    duration_ = probe.duration;
    interval_ = std::max(0.0, probe.interval);
    if (interval_ > 0) {
        // Cycles are due at 0, I, 2I, ... up to and including the duration (a hair of rounding
        // allowed, so that 2 h at 30 min gives its cycle at 2 h).
        const int k = int(std::floor(duration_ / interval_ + 1e-9));
        total_ = k + 1;
        lastDue_ = k * interval_;
    } else {
        lastDue_ = duration_;
    }

    const bool tcp = probe.port != 0;
    const int n = int(probe.pixel_list.size());
    const bool single = n == 1;
    Cost before = kChannelStart;
    Cost cycle;
    if (single) {
        before = before + kPixelOn;
        // A fixed range is set by the switch-on and again as the start range.
        if (probe.led_auto_range)
            before = before + kRangeSearchStart + kRangeSearchStep * kRangeSearchMostSteps;
        else
            before = before + kSetting * 2;
        cycle = kLifetimePoint + (probe.led_auto_range ? kRangeAdjust : Cost{});
    } else if (n > 1) {
        Cost pixel = kPixelOn + kLifetimePoint + kSensorOff;
        if (!probe.led_auto_range)
            pixel = pixel + kSetting;
        cycle = kPinWrite * n + Cost{0, 0, 0.0, 1} + pixel * n;
    }
    const double lightDelay = n > 0 ? n * probe.delay : 0.0;
    offset_ = seconds(before, tcp) + seconds(cycle, tcp) + lightDelay;
    switchOff_ = seconds(kSwitchOff, tcp);
}

void LifetimeEstimate::cycleMeasured(double now, std::optional<double> cycleTime) {
    if (cycles_ == 0)
        firstArrival_ = now;
    ++cycles_;
    lastArrival_ = now;
    if (cycleTime)
        offset_ = now - *cycleTime;
}

double LifetimeEstimate::expectedEnd() const {
    double lastCycle = offset_ + lastDue_;
    // Cycles that take longer than the interval run back to back: the remaining ones then follow
    // at the pace measured so far. (Cycles on time arrive an interval apart, give or take the
    // 10 ms the run polls its clock in.)
    if (total_ > 0 && cycles_ >= 2 && cycles() < total_) {
        const double pace = (lastArrival_ - firstArrival_) / (cycles_ - 1);
        if (pace > interval_ * 1.01)
            lastCycle = std::max(lastCycle, lastArrival_ + (total_ - cycles()) * pace);
    }
    return lastCycle + switchOff_;
}

QString LifetimeEstimate::text(double now, const QDateTime& startedAt) const {
    if (!valid_)
        return QString();
    const QDateTime wallNow = startedAt.addMSecs(qint64(std::llround(now * 1000.0)));
    const QDateTime end = startedAt.addMSecs(qint64(std::llround(expectedEnd() * 1000.0)));
    return QStringList{ProgressText::elapsedHours(now, duration_), ProgressText::cycleOf(cycles(), total_),
                       ProgressText::endsAbout(end, wallNow)}
        .join(ProgressText::separator());
}
