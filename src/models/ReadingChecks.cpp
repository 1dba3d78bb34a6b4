/*
 * Watches a run's points for light at the sensor's limit and for a pixel drawing no current,
 * returning a warning once either is established. Each point updates a state kept per pixel
 * number, so pixels may be interleaved while the points of one pixel must come in order. Flags in
 * that state hold back repeats. Lifetime runs settle the current question within the point calls;
 * sweeps need the separate end call.
 */
#include "models/ReadingChecks.h"

#include <cmath>

#include "models/ModelMessages.h"
#include "models/RangeTables.h"

namespace {
const QString TIME = QStringLiteral("time");
const QString VOLTAGE = QStringLiteral("voltage");
const QString CURRENT = QStringLiteral("Current");
const QString ILLUMINANCE = QStringLiteral("Illuminance");
const QString WHITE = QStringLiteral("White Count");
// A reading is the sensor's count times its resolution, sent as decimal text: allow for the last
// digit of that product.
constexpr double kRelativeSlack = 1e-9;
} // namespace

// An index outside 0 to 2 throws std::out_of_range from at(), before any point is judged.
ReadingChecks::ReadingChecks(Run run, int lux_range_index)
    : run_(run), lux_range_index_(lux_range_index), top_(rangeTop(lux_range_index)),
      resolution_(RangeTables::lux_res_list.at(std::size_t(lux_range_index))) {}

double ReadingChecks::rangeTop(int lux_range_index) {
    return kSensorCounts * RangeTables::lux_res_list.at(std::size_t(lux_range_index));
}

double ReadingChecks::positionOf(const PointRecord& point) const {
    return run_ == Run::Sweep ? point.value(VOLTAGE) : point.value(TIME);
}

std::optional<ReadingWarning> ReadingChecks::point(int pixel, const PointRecord& point, bool reading) {
    Pixel& state = pixels_[pixel];
    const double at = positionOf(point);
    state.last_at = at;
    ++state.points;
    // A point without a reading counts as having drawn current, and drew_current is never reset,
    // so one such point rules out the no-current warning for that pixel.
    const bool none = reading && std::abs(point.value(CURRENT)) <=
                                     RangeTables::efficiencyThreshold(RangeTables::SmallestRange);
    if (!none)
        state.drew_current = true;

    if (std::optional<ReadingWarning> warning = saturation(pixel, state, point, at))
        return warning;
    if (run_ == Run::Lifetime && !state.no_current && !state.drew_current &&
        state.points == kNoCurrentPoints) {
        state.no_current = true;
        return noCurrent(pixel, state);
    }
    return std::nullopt;
}

std::optional<ReadingWarning> ReadingChecks::saturation(int pixel, Pixel& state, const PointRecord& point,
                                                        double at) {
    const double illuminance = point.value(ILLUMINANCE);
    // One count below the top, less a hair for the decimal text: on index 2 that is 943.704 -
    // 0.0144 = 943.6896 lx, lowered by about 1e-6.
    const double limit = (top_ - resolution_) * (1.0 - kRelativeSlack);
    const bool atLimit = illuminance >= limit || point.value(WHITE) >= kSensorCounts;
    // Needs the previous point's flag, so it must run before at_limit is overwritten below. With
    // 3.0 V and 3.1 V both at the limit, the first only records where the stretch began and the
    // second warns, naming 3.0 V. A point under the limit in between starts the stretch over.
    const bool stretch = atLimit && state.at_limit;
    if (atLimit && !state.at_limit)
        state.limit_from = at;
    state.at_limit = atLimit;
    if (!stretch || state.saturated)
        return std::nullopt;
    state.saturated = true;
    const QString from = run_ == Run::Sweep ? ModelMessages::sweepPosition(state.limit_from)
                                            : ModelMessages::testPosition(state.limit_from);
    return ReadingWarning{pixel, ReadingWarning::Kind::Saturated, state.limit_from,
                          ModelMessages::sensorSaturated(pixel, from, lux_range_index_ == 0)};
}

std::optional<ReadingWarning> ReadingChecks::sweepEnded(int pixel) {
    // Looks up without creating, so a pixel with no points gets neither a state nor a warning.
    const auto found = pixels_.find(pixel);
    if (found == pixels_.end())
        return std::nullopt;
    Pixel& state = found->second;
    if (state.no_current || state.drew_current || state.points == 0)
        return std::nullopt;
    state.no_current = true;
    return noCurrent(pixel, state);
}

ReadingWarning ReadingChecks::noCurrent(int pixel, const Pixel& state) const {
    // In a sweep last_at is the final voltage measured; in a lifetime test it is the third point's
    // time.
    return ReadingWarning{pixel, ReadingWarning::Kind::NoCurrent, state.last_at,
                          ModelMessages::noCurrent(pixel)};
}
