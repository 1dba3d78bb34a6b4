// Wall time of the measurement engine over TCP loopback divided by the waits it must make (the
// protocol's pauses and reply silences, the 50 ms settings pauses, the lifetime light delay and
// output settle). Against an instrument that answers at once, anything above 1 is the engine's
// own cost: connections, conversions, records, clock polling.
//
//   bench_models [point|sweep|life|all]   (default all; the sweep takes about a minute)
//
// Targets: two-pixel 0-5 V sweep and 20 lifetime cycles at most 1.03.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QCoreApplication>

#include "FastInstrument.h"
#include "models/IVLMeasurement.h"
#include "models/LifeMeasurement.h"
#include "models/SettingsDefaults.h"

namespace {

// The instrument binds this address and the settings give the same one to the models, so both ends
// stay matched only while they share this constant.
constexpr const char* Address = "127.0.0.46";
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Prints the median and maximum of 15 single-point ratios. It returns nothing, so it has no
// influence on the program's exit status.
void benchPoint(FastInstrument& instrument) {
    IVLMeasurement model;
    SettingsDict settings = SettingsDefaults::initialCharacterisation();
    settings.set("SYSTEM", "address", QString::fromLatin1(Address));
    settings.set("SYSTEM", "led_i_range", 2);
    model.updateSettings(settings);
    model.initialiseDevice(1);
    std::vector<double> ratios;
    for (int i = 0; i < 15; ++i) {
        // Clearing the log before the clock starts drops what the set-up or the previous point
        // sent, so the commands read afterwards belong to this interval alone.
        instrument.reset();
        const auto t0 = Clock::now();
        model.measureIVL(model.lux_map.at(1).lux_sensor, 2.5);
        const double wall = seconds(Clock::now() - t0);
        // The command log cannot show the model's own settle_time, so it is added to the waits
        // derived from the commands. Four plain commands give 4 x 0.071 = 0.284 s before that
        // addition.
        ratios.push_back(wall /
                         (FastInstrument::mandatedSeconds(instrument.commands(), false) + model.settle_time));
    }
    // Sent after the last sample, so switching off is in neither the wall times nor the mandated
    // times.
    model.switchOff();
    // Sorting puts the median of the 15 ratios at index 7 and the maximum at the back.
    std::sort(ratios.begin(), ratios.end());
    std::printf("IVL point (2 one-shots, lux, white; 4 x 71 ms mandated): wall / mandated median %.4f, "
                "max %.4f\n",
                ratios[ratios.size() / 2], ratios.back());
}

// Times one whole measurement() call and returns whether it met the target. Unlike the point
// benchmark, everything the call does, first command to last, counts in a single ratio.
bool benchSweep(FastInstrument& instrument) {
    IVLMeasurement model;
    SettingsDict settings = SettingsDefaults::initialCharacterisation();
    settings.set("SYSTEM", "address", QString::fromLatin1(Address));
    settings.set("IVL", "end_v", 5.0);
    settings.set("DEVICE", "pixel_list", QList<int>{1, 2});
    instrument.reset();
    int points = 0;
    const auto t0 = Clock::now();
    // Only the second callback does anything: it counts deliveries for the printed line, and the
    // ratio does not depend on that count.
    model.measurement(
        settings, [](const QString&) {}, [&](const QVariant&) { ++points; }, [](const QString&) {});
    const double wall = seconds(Clock::now() - t0);
    // With false, switching the output on counts as an ordinary settings command with its 50 ms
    // pause, not the 1 s of a lifetime run.
    const double mandated = FastInstrument::mandatedSeconds(instrument.commands(), false);
    const double ratio = wall / mandated;
    std::printf("two-pixel 0-5 V sweep (%d points, %zu commands, automatic ranging, light): wall %.3f s, "
                "mandated %.3f s, ratio %.4f (target <= 1.03: %s)\n",
                points, instrument.commands().size(), wall, mandated, ratio,
                ratio <= 1.03 ? "met" : "NOT met");
    return ratio <= 1.03;
}

// Like the sweep benchmark, but the run is ended from its own data callback, and the light delay
// is added to the mandated time.
bool benchLife(FastInstrument& instrument) {
    LifeMeasurement model;
    SettingsDict settings = SettingsDefaults::initialLifetime();
    settings.set("SYSTEM", "address", QString::fromLatin1(Address));
    settings.set("LIFETIME", "interval", 0.0); // back to back: no idle time to hide the engine's cost
    settings.set("DEVICE", "pixel_list", QList<int>{1});
    instrument.reset();
    int cycles = 0;
    const auto t0 = Clock::now();
    model.measurement(
        settings, [](const QString&) {},
        [&](const QVariant&) {
            // The equality test requests the stop once, at the twentieth delivery; the counter
            // would still go on if another cycle arrived after that.
            if (++cycles == 20)
                model.setStop();
        },
        [](const QString&) {});
    const double wall = seconds(Clock::now() - t0);
    // The delay leaves no trace in the command log, so it is added once per delivered cycle. Using
    // the counter instead of a fixed 20 keeps this in step with the cycles that really ran.
    const double mandated =
        FastInstrument::mandatedSeconds(instrument.commands(), true) + cycles * model.delay;
    const double ratio = wall / mandated;
    std::printf(
        "20 lifetime cycles (one pixel, automatic ranging, %zu commands): wall %.3f s, mandated %.3f s, "
        "ratio %.4f (target <= 1.03: %s)\n",
        instrument.commands().size(), wall, mandated, ratio, ratio <= 1.03 ? "met" : "NOT met");
    return ratio <= 1.03;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* which = argc > 1 ? argv[1] : "all";
    FastInstrument instrument(Address);
    // Status 2 means the address could not be bound or listened on, which keeps it apart from 1, a
    // missed target.
    if (!instrument.listening())
        return 2;
    bool met = true;
    if (!std::strcmp(which, "point") || !std::strcmp(which, "all"))
        benchPoint(instrument);
    if (!std::strcmp(which, "sweep") || !std::strcmp(which, "all"))
        met = benchSweep(instrument) && met;
    // The call stands to the left of met on purpose: the other way round, a sweep that missed its
    // target would short-circuit the expression and the lifetime run would be skipped.
    if (!std::strcmp(which, "life") || !std::strcmp(which, "all"))
        met = benchLife(instrument) && met;
    return met ? 0 : 1;
}
