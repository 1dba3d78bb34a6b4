#pragma once

#include <optional>

#include <QObject>
#include <QTimer>

#include "common/SettingsDict.h"
#include "models/RunProgress.h"

class QLabel;
class QStatusBar;

// Progress and time left of the active run at the right of the main window's status bar (the
// menu's status tips keep its left side): the text quarvel-cli's progress line shows too
// (RunProgress), refreshed every second. Nothing shows while no run is active.
class RunStatus : public QObject {
    Q_OBJECT
public:
    explicit RunStatus(QStatusBar* bar);

    void runStarted(RunProgress::Kind kind, const SettingsDict& settings);
    // The run started last goes on with a resumed test: progress from its time 0 and its earlier
    // cycles.
    void runResumed(const QDateTime& origin, int cycles);
    // The run's worker signals next_signal and measdata.
    void next(const QString& pixel);
    void data(const QVariant& record);
    void runFinished();

    QLabel* label() const { return label_; }
    bool active() const { return progress_.has_value(); }

private:
    void refresh();

    QLabel* label_;
    QTimer timer_;
    std::optional<RunProgress> progress_;
};
