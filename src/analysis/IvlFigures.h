#pragma once

#include <array>
#include <optional>

#include "analysis/DataFile.h"

// The figures of merit of an IVL data file. Every figure that the data do not give is empty.
//
// Rows whose voltage, current or luminance is not a finite number take no part in any figure; a
// row whose efficiency is not a finite number takes no part in that efficiency's figures only.
//
// The forward sweep runs from the first row up to and including the first row whose voltage steps
// before and after it have strictly opposite signs (a zero step has no sign), or over all rows when
// there is no such row; the return sweep is the rest.
//
// The turn-on row is the first forward row with V > 0 and L ≥ Lt whose next two forward rows also
// have L ≥ Lt (those that follow, when fewer do): a single bright reading, photometer noise over a
// leakage current, does not turn a pixel on. The efficiencies are taken from the turn-on row on,
// where the light is above the photometer's noise.
struct IvlFigures {
    // A largest value, with the voltage of its first row and, for the efficiencies, that row's
    // luminance.
    struct Peak {
        double value = 0.0;
        double at_v = 0.0;
        double at_luminance = 0.0;
    };

    // The display luminances (cd/m²) of ce_at and pe_at, in their order.
    static constexpr std::array<double, 3> kLuminances{100.0, 1000.0, 5000.0};
    // The turn-on luminance Lt unless another is asked for (cd/m²).
    static constexpr double kTurnOnLuminance = 1.0;

    double turn_on_luminance = kTurnOnLuminance;
    // Linear in voltage between the row before the turn-on row and the turn-on row, when that row
    // before has V > 0 and L < Lt; else the turn-on row's own voltage.
    std::optional<double> turn_on_v;
    // The largest finite luminance over all rows.
    std::optional<Peak> max_luminance;
    // The largest efficiency over the forward rows from the turn-on row on with V > 0, I > 0 and
    // L ≥ Lt.
    std::optional<Peak> max_ce;
    std::optional<Peak> max_pe;
    // Over the forward rows from the turn-on row on, at the first row at or above each of
    // kLuminances: linear in luminance between it and the row before when that row is also from
    // the turn-on row on (and so below the level), else the row's own value.
    std::array<std::optional<double>, 3> ce_at;
    std::array<std::optional<double>, 3> pe_at;
    // The largest relative difference of the currents of a forward and a return row at the same
    // voltage.
    std::optional<double> hysteresis;

    static IvlFigures of(const DataFile& file, double turnOnLuminance = kTurnOnLuminance);
    // The number of rows of the forward sweep.
    static int forwardRows(const QVector<double>& voltage);
};
