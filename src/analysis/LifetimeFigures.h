#pragma once

#include <array>
#include <optional>

#include <QString>

#include "analysis/DataFile.h"
#include "analysis/StretchedExponentialFit.h"

// The figures of merit of a lifetime data file. Rows whose time or luminance is not a finite
// number take no part. L0 is the mean luminance of the first N rows, t0 the first row's time;
// every figure that the data do not give is empty.
//
// A level q·L0 is reached at the first row after the first whose luminance is at or below it and
// stays there on the next two rows (on all that follow, when fewer do): a single low reading that
// the next ones contradict is not a crossing. A level not reached is projected from the
// stretched-exponential fit, with its 95 % interval, unless the fit cannot vouch for it.
struct LifetimeFigures {
    // The percentages x of L0 of the LTx figures, in their order.
    static constexpr std::array<int, 5> kPercents{95, 90, 80, 70, 50};
    // Extrapolations past this many times the test's duration are warned of (the cap of IES TM-21
    // lumen-maintenance projections).
    static constexpr double kProjectionCap = 6.0;
    // A crossing between two rows that differ by more than this part of L0 is a guess inside a
    // big step.
    static constexpr double kCoarseStep = 0.05;
    // A fitted curve that has fallen by less than this at the last row projects nothing.
    static constexpr double kLeastDecay = 0.02;
    // The normal quantile of a two-sided 95 % interval.
    static constexpr double kInterval95 = 1.96;

    // Why a level is not projected.
    static QString noFitReason() { return QStringLiteral("no fit"); }
    static QString littleDecayReason() { return QStringLiteral("too little decay"); }
    static QString contradictionReason() { return QStringLiteral("contradicts the data"); }

    // LTx: hours after t0.
    struct Lifetime {
        // Empty when withheld.
        std::optional<double> hours;
        // Projected from the fit, the luminance never having fallen that far.
        bool extrapolated = false;
        // A projection's hours over the test's duration; empty for a value read from the data,
        // and when the duration is 0.
        std::optional<double> beyond_data;
        // A value read from the data: whether its two rows differ by more than kCoarseStep of L0.
        std::optional<bool> coarse;
        // A projection's 95 % interval, hours·exp(∓1.96·σ/hours).
        std::optional<double> low;
        std::optional<double> high;
        // Why a level not reached is not projected; empty otherwise.
        std::optional<QString> withheld;

        bool beyondCap() const { return beyond_data && *beyond_data > kProjectionCap; }
        bool isCoarse() const { return coarse.value_or(false); }
    };
    using Lifetimes = std::array<std::optional<Lifetime>, 5>;

    // Luminance Lr (cd/m²) and acceleration exponent n at which LTx is also given, as
    // LTx · (L0/Lr)^n.
    struct Reference {
        double luminance = 0.0;
        double acceleration = 0.0;
    };

    // What the figures are taken with: the reference, and N of L0.
    struct Options {
        std::optional<Reference> reference;
        int l0_rows = 1;
    };

    std::optional<double> l0;
    int l0_rows = 1; // N asked for
    std::optional<double> t0_h;
    std::optional<double> duration_h; // last time minus t0
    int rows = 0;                     // rows that take part
    Lifetimes lt;
    std::optional<StretchedExponentialFit> fit;
    // With a reference: every value not withheld, projected through the acceleration law.
    std::optional<Lifetimes> lt_at_reference;

    static LifetimeFigures of(const DataFile& file, const Options& options);
    static LifetimeFigures of(const DataFile& file) { return of(file, Options{}); }

private:
    void readFrom(const QVector<double>& seconds, const QVector<double>& luminance);
    std::optional<Lifetime> projected(double fraction) const;
};
