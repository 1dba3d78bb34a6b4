#pragma once

#include <QObject>

#include "common/Records.h"
#include "common/SettingsDict.h"
#include "status/LiveFigures.h"
#include "status/RunNotice.h"
#include "status/StatusSnapshot.h"

class DesktopNotifier;
class StatusServer;
class WebhookNotifier;

// Keeps what a watcher sees up to date as a run goes: the run tells it of its start, cycles,
// switched-out pixels, messages and end; it keeps the snapshot, has the live figures computed off
// this thread, hands the snapshot to the status server (when one runs) and sends the notices to
// the notifiers (those that are set). Nothing here waits for a client or a notification service.
class StatusFeed : public QObject {
    Q_OBJECT
public:
    static const QString kLifetimeTab;         // "lifetime"
    static const QString kCharacterisationTab; // "characterisation"

    // program: "quarvel" or "quarvel-cli"; the tabs the program has.
    StatusFeed(const QString& program, bool lifetimeTab, bool characterisationTab, QObject* parent = nullptr);
    ~StatusFeed() override;

    void setServer(StatusServer* server); // may be null; not owned
    void setDesktopNotifier(DesktopNotifier* notifier);
    void setWebhookNotifier(WebhookNotifier* notifier);

    void lifetimeStarting(const QString& device, const QList<int>& pixels, double durationHours);
    // A resumed test's earlier rows, in order, then earlierEnd(): kept for the figures in batches,
    // published once at the end.
    void earlierCycle(const CycleRecord& cycle);
    void earlierEnd();
    void lifetimeCycle(const CycleRecord& cycle);
    void pixelSwitchedOut(int pixel, const QString& reason);
    void pixelOpen(int pixel, const QString& reason);
    // What the pixel rules decided; a switch-out is announced unless it is an earlier one (a
    // resumed test's).
    void pixelEvents(const PixelEvents& events, bool announce = true);
    void lifetimeEnding();
    // The end of the test, and the notice of it.
    void lifetimeEnded(RunNotice::Kind how, const QString& text);

    // A characterisation handed to the worker with these settings (the device label and the
    // points per pixel come from them); the pixel it announces (the worker's next_signal) and the
    // pixel's record so far (measdata); the run returned and its results are being saved; its end.
    void sweepStarted(const SettingsDict& settings);
    void sweepPixel(const QString& pixel);
    void sweepPoint(const PixelRecord& record);
    void sweepEnding();
    void sweepEnded(RunNotice::Kind how, const QString& text);

    void message(const QString& tab, const QString& text, bool error);

    const StatusSnapshot& snapshot() const { return snapshot_; }

signals:
    void snapshot_signal(const StatusSnapshot& snapshot);
    // New live figures have come into the snapshot (after snapshot_signal).
    void figures_signal();

private:
    void onFigures(const LiveFigures::Figures& figures);
    StatusSnapshot::Pixel* pixel(int number);
    // The cycle's point into its pixels' latest values.
    void takePoints(const CycleRecord& cycle);
    void notify(const RunNotice& notice);
    void publish();

    StatusSnapshot snapshot_;
    QMap<int, double> l0_;
    double durationHours_ = 0.0;
    LiveFigures figures_;
    LiveFigures::Batch earlier_;
    int earlierRows_ = 0;
    StatusServer* server_ = nullptr;
    DesktopNotifier* desktop_ = nullptr;
    WebhookNotifier* webhook_ = nullptr;
};
