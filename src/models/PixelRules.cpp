/*
 * Decides from successive points whether a pixel has shorted, opened or reached its stop level.
 * Each point, whether measured or seeded from a file, goes through judge(), which updates the
 * pixel's counters and first readings and returns at most one event. Points must arrive in cycle
 * order, since the counts are of consecutive cycles.
 */
#include "models/PixelRules.h"

#include <algorithm>
#include <cmath>

#include "models/ModelMessages.h"

namespace {
const QString TIME = QStringLiteral("time");
const QString VOLTAGE = QStringLiteral("voltage");
const QString CURRENT = QStringLiteral("Current");
const QString LUMINANCE = QStringLiteral("Luminance");
constexpr double kSecondsPerHour = 3600.0;

// The test time comes from the point but the date from the clock now, so an event from a seeded
// row carries the time of seeding.
PixelEvent eventAt(int pixel, const PointRecord& point, const QString& reason, bool switched_out,
                   const QString& text) {
    return PixelEvent{pixel, reason, switched_out, point.at(TIME), QDateTime::currentDateTime(), text};
}
} // namespace

PixelRules::PixelRules(const LifetimeRules& rules, bool multi_pixel, double resolution)
    : rules_(rules), judge_failures_(rules.switch_out && multi_pixel), resolution_(resolution) {}

PixelRules::Pixel& PixelRules::pixelState(int pixel) {
    // The first access creates the pixel's state. A stop level of 90 becomes the fraction 0.9.
    Pixel& state = pixels_[pixel];
    if (rules_.stop_at != 0 && !state.level)
        state.level.emplace(rules_.stop_at / 100.0);
    return state;
}

std::optional<PixelEvent> PixelRules::seed(int pixel, const PointRecord& row) {
    // A row without a reading holds a current of exactly 0.
    return judge(pixel, row, row.at(CURRENT) != 0.0);
}

void PixelRules::markOpen(int pixel) {
    pixelState(pixel).open = true;
}

std::optional<PixelEvent> PixelRules::judge(int pixel, const PointRecord& point, bool reading,
                                            bool channel_silent) {
    Pixel& state = pixelState(pixel);
    std::optional<PixelEvent> event;
    if (judge_failures_)
        event = failure(pixel, state, point, reading, channel_silent);
    // add() stands before the event test so that the level takes in the point even when a failure
    // was found; the failure is then the event returned. For a crossing at 9000 s and t0 at 1800
    // s, the hours are 2.0.
    if (state.level && state.level->add(point.at(TIME), point.at(LUMINANCE)) && !event) {
        const double hours = (*state.level->crossingSeconds() - *state.level->t0()) / kSecondsPerHour;
        event = eventAt(pixel, point, ModelMessages::levelReason(rules_.stop_at), true,
                        ModelMessages::reachedLevel(pixel, rules_.stop_at, hours));
    }
    return event;
}

std::optional<PixelEvent> PixelRules::failure(int pixel, Pixel& state, const PointRecord& point, bool reading,
                                              bool channel_silent) {
    // Returns before any counter changes: a miss, a silent cycle and another miss still make two
    // misses and report a short.
    if (!reading && channel_silent)
        return std::nullopt;
    if (!reading) {
        state.low = 0;
        if (++state.no_reading >= kFailingCycles)
            return eventAt(pixel, point, ModelMessages::shortedReason(), true,
                           ModelMessages::switchedOut(pixel, ModelMessages::shortedReason(),
                                                      ModelMessages::noReadingTwice(point.at(VOLTAGE))));
        return std::nullopt;
    }
    state.no_reading = 0;
    const double current = std::abs(point.at(CURRENT));
    const double luminance = point.at(LUMINANCE);
    // The first point with a reading becomes the fixed reference and is not judged itself.
    if (!state.first_current) {
        state.first_current = current;
        state.first_luminance = luminance;
        return std::nullopt;
    }
    const double first = *state.first_current;
    // With a first current of 1 µA and a resolution of 10 µA, the limit is 100 µA, not 10 µA. A
    // first current of 0 rules this test out.
    if (first > 0.0 && current > kShortFactor * std::max(first, resolution_))
        return eventAt(pixel, point, ModelMessages::shortedReason(), true,
                       ModelMessages::switchedOut(pixel, ModelMessages::shortedReason(),
                                                  ModelMessages::tenTimesFirst(current, first)));
    // Both must be low: after a first reading of 2 mA and 1000 cd/m², that means below 20 µA and
    // below 10 cd/m². One point that is not low restarts the count.
    const bool low = current < kOpenFraction * first && luminance < kOpenFraction * *state.first_luminance;
    state.low = low ? state.low + 1 : 0;
    if (state.low >= kFailingCycles && !state.open) {
        state.open = true;
        return eventAt(pixel, point, ModelMessages::openReason(), false,
                       ModelMessages::pixelOpen(pixel, current, luminance, first, *state.first_luminance));
    }
    return std::nullopt;
}
