#pragma once

#include "models/LifeMeasurement.h"
#include "models/MeasurementCore.h"
#include "quellith/Limits.h"
#include "util/Smartboardv2.h"
#include "util/SmuCommands.h"

// What the engine's command sequences cost at least, from the waits they are bound to: the link's
// pause before every command (and on TCP the silence that ends every reply, or the receive that a
// command without a reply still costs), the pause after every settings or board write, and the
// fixed sleeps. The counts follow the sequences in IVLMeasurement, LifeMeasurement,
// MeasurementCore and Smartboardv2; time spent by the instrument itself comes on top and is what
// a run's own timing adds (SweepEstimate, LifetimeEstimate).
namespace EngineTimings {

struct Cost {
    int commands = 0; // commands sent
    int pauses = 0;   // settings or board pauses after them
    double sleeps = 0.0;
    int connections = 0; // instrument connections opened for them

    constexpr Cost operator+(const Cost& o) const {
        return {commands + o.commands, pauses + o.pauses, sleeps + o.sleeps, connections + o.connections};
    }
    constexpr Cost operator*(int n) const { return {commands * n, pauses * n, sleeps * n, connections * n}; }
    // Link operations, each of which costs time beyond the waits on a real line: opening a
    // connection, sending a command and taking its reply.
    constexpr int operations() const { return commands + connections; }
};

// Seconds the waits of a sequence take on a serial line or on TCP.
inline double seconds(const Cost& cost, bool tcp) {
    const double perCommand =
        quellith::Limits::kCommandPause +
        (tcp ? std::chrono::duration<double>(quellith::Limits::kSocketReceiveTimeout).count() : 0.0);
    const double pause = std::chrono::duration<double>(kSmuSettingPause).count();
    static_assert(kSmuSettingPause == kBoardWritePause);
    return cost.commands * perCommand + cost.pauses * pause + cost.sleeps;
}

// --- Test board (Smartboardv2) ---
// Board reset: two direction writes, twelve pixel pins, the SMU line.
inline constexpr Cost kBoardReset{15, 15};
// Holder check: two direction writes, the line read, two direction writes.
inline constexpr Cost kHolderCheck{5, 4};
// One pin write (pixel relay, external sensor line).
inline constexpr Cost kPinWrite{1, 1};
// Light sensor preparation: channel, enable, initialise, resolution, all awaited.
inline constexpr Cost kLightSensorSetUp{4, 0};

// --- Shared by both models (MeasurementCore) ---
inline constexpr Cost kSetting{1, 1};
// Output to 0 V and off, board reset, then channel and sensor-off commands for all twelve
// pixels with one pause each.
inline constexpr Cost kSwitchOff = kSetting * 2 + kBoardReset + Cost{24, 12, 0.0, 1};
// Start of the start-range search (range 1, voltage, error flag, one-shot) and one step down
// (error flag, range, one-shot). From range 1 the search takes at most four steps.
inline constexpr Cost kRangeSearchStart = kSetting * 2 + Cost{2, 0, 0.0, 1};
inline constexpr Cost kRangeSearchStep{3, 1, 0.0, 2};
inline constexpr int kRangeSearchMostSteps = RangeTables::SmallestRange - RangeTables::LargestRange;
// The range adjustment after a point, on its own connection: the error flag (a range change adds a
// setting).
inline constexpr Cost kRangeAdjust{1, 0, 0.0, 1};
// A light reading: illuminance and white count.
inline constexpr Cost kLightReading{2, 0};

// --- Characterisation (IVLMeasurement) ---
// Range, oversampling and start voltage, holder check, board reset, external sensor off, pixel
// on, output on; with light the sensor set-up.
inline constexpr Cost kPixelStart =
    kSetting * 3 + kHolderCheck + kBoardReset + kPinWrite * 2 + kSetting + Cost{0, 0, 0.0, 1};
// A point, on its own connection: the one-shot that sets the voltage and the one that reads; the
// settle time comes on top.
inline constexpr Cost kSweepPoint{2, 0, 0.0, 1};
// With automatic ranging a sweep climbs back, range by range, as the current grows, the ranges the
// start-range search walked down: a setting and a repeated one-shot each.
inline constexpr Cost kRangeClimbStep = kSetting + Cost{1, 0};

// --- Lifetime (LifeMeasurement) ---
// Range, oversampling, hold voltage, holder check, output on and its settling second.
inline constexpr Cost kChannelStart =
    kSetting * 3 + kHolderCheck +
    Cost{1, 0, std::chrono::duration<double>(LifeMeasurement::kOutputSettle).count(), 1};
// One pixel on alone: board reset, external sensor off, pixel on, sensor set-up (a fixed range
// adds a setting).
inline constexpr Cost kPixelOn = kBoardReset + kPinWrite * 2 + kLightSensorSetUp + Cost{0, 0, 0.0, 1};
// A lifetime point: one one-shot and the light reading; the light delay comes on top.
inline constexpr Cost kLifetimePoint = Cost{1, 0, 0.0, 1} + kLightReading;
// Sensor off after a pixel's point in a multi-pixel cycle.
inline constexpr Cost kSensorOff{1, 0, 0.0, 1};

} // namespace EngineTimings
