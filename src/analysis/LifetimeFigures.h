#pragma once

#include <array>
#include <optional>

#include "analysis/DataFile.h"
#include "analysis/StretchedExponentialFit.h"

// The figures of merit of a lifetime data file. L0 and t0 are the luminance and time of the first
// row; every figure that the data do not give is empty.
struct LifetimeFigures {
    // The percentages x of L0 of the LTx figures, in their order.
    static constexpr std::array<int, 5> kPercents{95, 90, 80, 70, 50};
    // Extrapolations past this many times the test's duration are warned of (the cap of IES TM-21
    // lumen-maintenance projections).
    static constexpr double kProjectionCap = 6.0;

    // LTx: hours after t0.
    struct Lifetime {
        double hours = 0.0;
        // Read from the fit, the luminance never having fallen that far.
        bool extrapolated = false;
        // An extrapolated value's hours over the test's duration; empty for a value read from the
        // data, and when the duration is 0.
        std::optional<double> beyond_data;

        bool beyondCap() const { return beyond_data && *beyond_data > kProjectionCap; }
    };
    using Lifetimes = std::array<std::optional<Lifetime>, 5>;

    // Luminance Lr (cd/m²) and acceleration exponent n at which LTx is also given, as
    // LTx · (L0/Lr)^n.
    struct Reference {
        double luminance = 0.0;
        double acceleration = 0.0;
    };

    std::optional<double> l0;
    std::optional<double> t0_h;
    std::optional<double> duration_h; // last time minus t0
    int rows = 0;
    Lifetimes lt;
    std::optional<StretchedExponentialFit> fit;
    // With a reference; each carries the flags of the LTx it comes from.
    std::optional<Lifetimes> lt_at_reference;

    static LifetimeFigures of(const DataFile& file, const std::optional<Reference>& reference = std::nullopt);

private:
    void readFrom(const QVector<double>& seconds, const QVector<double>& luminance);
};
