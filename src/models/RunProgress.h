#pragma once

#include <optional>

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>

#include "common/SettingsDict.h"
#include "models/LifetimeEstimate.h"
#include "models/SweepEstimate.h"

// Progress of one run as the worker reports it, on the run's own clock, for whoever shows it (the
// main window's status bar, quarvel-cli's progress line). The clock starts when it is made.
class RunProgress {
public:
    enum class Kind { Sweep, Lifetime };

    RunProgress(Kind kind, const SettingsDict& settings);

    // A resumed lifetime test: the clock counts from the test's time 0, and the cycles its files
    // hold count too, so that elapsed time, cycles and the end are those of the whole test.
    void resumeFrom(const QDateTime& origin, int cycles);

    // The worker's next_signal and measdata.
    void next(const QString& pixel);
    void data(const QVariant& record);

    // The progress text now; empty when the settings give nothing to tell.
    QString text() const;
    double elapsed() const;

private:
    QElapsedTimer clock_;
    double base_ = 0.0; // seconds of the test before this clock started
    QDateTime startedAt_;
    std::optional<SweepEstimate> sweep_;
    std::optional<LifetimeEstimate> lifetime_;
};
