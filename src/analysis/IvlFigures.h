#pragma once

#include <array>
#include <optional>

#include "analysis/DataFile.h"

// The figures of merit of an IVL data file. Every figure that the data do not give is empty.
//
// The forward sweep runs from the first row up to and including the first row whose voltage steps
// before and after it have strictly opposite signs (a zero step has no sign), or over all rows when
// there is no such row; the return sweep is the rest.
struct IvlFigures {
    // The largest finite value of a column, with the voltage of its first row and, for the
    // efficiencies, that row's luminance.
    struct Peak {
        double value = 0.0;
        double at_v = 0.0;
        double at_luminance = 0.0;
    };

    // The display luminances (cd/m²) of ce_at and pe_at, in their order.
    static constexpr std::array<double, 3> kLuminances{100.0, 1000.0, 5000.0};

    // The voltage at which the luminance first reaches 1 cd/m² on the forward sweep.
    std::optional<double> turn_on_v;
    std::optional<Peak> max_luminance;
    std::optional<Peak> max_ce;
    std::optional<Peak> max_pe;
    // Current and power efficiency where the forward sweep first reaches each of kLuminances.
    std::array<std::optional<double>, 3> ce_at;
    std::array<std::optional<double>, 3> pe_at;
    // The largest relative difference of the currents of a forward and a return row at the same
    // voltage.
    std::optional<double> hysteresis;

    static IvlFigures of(const DataFile& file);
    // The number of rows of the forward sweep.
    static int forwardRows(const QVector<double>& voltage);
};
