#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "common/SettingsDict.h"

// When a lifetime test will end. Cycles are due at fixed times after the run's own clock starts,
// so the end is the last due time plus what comes before the first cycle, one cycle and the
// switch-off. Before the first cycle those come from the waits the run is bound to
// (EngineTimings); each cycle that arrives tells how far behind its due time the run reports, which
// replaces them.
//
// Times are seconds since the run was started (the caller's monotonic clock).
class LifetimeEstimate {
public:
    explicit LifetimeEstimate(const SettingsDict& settings);

    bool valid() const { return valid_; }
    double duration() const { return duration_; }
    int cycles() const { return earlier_ + cycles_; }
    // Cycles measured before this run began (a resumed test's), counted with its own.
    void countEarlier(int cycles) { earlier_ = cycles; }
    // Cycles a run of the whole duration measures; 0 when that depends on how long cycles take
    // (interval 0).
    int totalCycles() const { return total_; }

    // A cycle record arrived; cycleTime is its "time" (the run's elapsed time at the cycle's start),
    // absent for a cycle without pixels.
    void cycleMeasured(double now, std::optional<double> cycleTime);

    // Seconds after the start at which the run will have switched off.
    double expectedEnd() const;
    // "Elapsed 1.50 h of 2 h · cycle 4 of 5 · ends about 14:35"; empty when not valid.
    QString text(double now, const QDateTime& startedAt) const;

private:
    bool valid_ = false;
    double duration_ = 0.0;
    double interval_ = 0.0;
    int total_ = 0;
    double lastDue_ = 0.0;
    double switchOff_ = 0.0;

    double offset_ = 0.0; // when a cycle is reported, less its time on the run's clock
    int cycles_ = 0;      // reported by this run
    int earlier_ = 0;     // measured before it
    double firstArrival_ = 0.0;
    double lastArrival_ = 0.0;
};
