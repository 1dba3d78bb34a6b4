#pragma once

#include <map>
#include <optional>

#include <QList>
#include <QString>

#include "common/Records.h"

// What a pixel's readings showed that the numbers alone do not say: they cannot be trusted.
struct ReadingWarning {
    enum class Kind {
        Saturated, // the light sensor was at its limit: the light was more than the range reads
        NoCurrent, // the pixel drew no current the channel could resolve: an open contact
    };
    int pixel = 0;
    Kind kind = Kind::Saturated;
    // Saturated: the first saturated point, its voltage (V) in a sweep or its time (s, the data
    // files' clock) in a lifetime test. NoCurrent: the point that decided it, alike.
    double at = 0.0;
    QString text; // the red line that tells the user

    bool operator==(const ReadingWarning& other) const {
        return pixel == other.pixel && kind == other.kind && at == other.at && text == other.text;
    }
};
using ReadingWarnings = QList<ReadingWarning>;

// Judges the points of one run, pixel by pixel in measurement order, and says once per pixel and
// kind when its readings cannot be trusted. Knows nothing of the instrument: the model hands it
// each point with what only the model knows (whether the one-shot found a reading, and on which
// current range).
//
// Saturation. The light sensor reports counts of its resolution (lux_res_list: 1.8432, 0.1152 and
// 0.0144 lx for the three ranges) in 16 bits, so each range ends at kSensorCounts counts (120796,
// 7549.632 and 943.704 lx), whatever its label says. A point is at the sensor's limit when its
// illuminance lies within one count of that top, or its white count is at kSensorCounts. One such
// point proves nothing (light just at the top, or a noisy count); two consecutive points at the
// limit do: the illuminance stays pinned while the light goes on changing (in a sweep the white
// count still rises; in a lifetime test it falls as the pixel ages, the light still above the top).
// The pixel is saturated from the first point of that stretch.
//
// No current. A point draws no current when its one-shot found a reading whose magnitude is at or
// below the resolution of the smallest range (10 nA, its i_accuracy). Automatic ranging follows a
// pixel without current down to that range; on a range too coarse to resolve it (a fixed one, or
// range 1, on which several pixels of a lifetime test are read) the channel's own noise is larger,
// and a pixel without current cannot be told from one that draws a little: nothing is said rather
// than a false alarm. A point without a reading (compliance: far too much current) clears the
// pixel. A sweep judges at its end, when every point of the whole sweep drew nothing; a lifetime
// test judges its first kNoCurrentPoints cycles (later failures are the pixel rules' "open"). A
// pixel that is only dim draws current and is never flagged.
class ReadingChecks {
public:
    enum class Run { Sweep, Lifetime };

    static constexpr double kSensorCounts = 65535.0;
    static constexpr int kNoCurrentPoints = 3;

    ReadingChecks(Run run, int lux_range_index);

    // The top of the range in lx: kSensorCounts counts of its resolution.
    static double rangeTop(int lux_range_index);

    // One measured point of a pixel ("voltage", "Current", "Illuminance", "White Count", and
    // "time" in a lifetime test); `reading`: its one-shot found one. What it decides, if anything,
    // once per pixel and kind.
    std::optional<ReadingWarning> point(int pixel, const PointRecord& point, bool reading);
    // The pixel's sweep has ended with every point measured: whether it drew no current through it.
    std::optional<ReadingWarning> sweepEnded(int pixel);

private:
    struct Pixel {
        bool at_limit = false;     // the last point was at the sensor's limit
        double limit_from = 0.0;   // where the stretch at the limit began
        bool saturated = false;    // told
        int points = 0;            // points measured
        bool drew_current = false; // a point drew current, or had no reading
        bool no_current = false;   // told
        double last_at = 0.0;
    };
    std::optional<ReadingWarning> saturation(int pixel, Pixel& state, const PointRecord& point, double at);
    ReadingWarning noCurrent(int pixel, const Pixel& state) const;
    double positionOf(const PointRecord& point) const;

    Run run_;
    int lux_range_index_;
    double top_;
    double resolution_;
    std::map<int, Pixel> pixels_;
};
