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

    // The worker's next_signal and measdata.
    void next(const QString& pixel);
    void data(const QVariant& record);

    // The progress text now; empty when the settings give nothing to tell.
    QString text() const;
    double elapsed() const;

private:
    QElapsedTimer clock_;
    QDateTime startedAt_;
    std::optional<SweepEstimate> sweep_;
    std::optional<LifetimeEstimate> lifetime_;
};
