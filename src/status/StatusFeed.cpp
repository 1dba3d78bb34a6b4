/*
 * Folds the progress of a run into one snapshot and passes it on. The lifetime and sweep calls
 * edit their own part of it, and publish() then hands the result to the server and emits it.
 * Measured cycles also go to the figures thread, whose results come back through onFigures(). A
 * test begins with lifetimeStarting(), which resets the L0 references, buffered rows and figures;
 * a resumed test then replays its earlier cycles before the new ones.
 */
#include "StatusFeed.h"

#include <algorithm>

#include "QuarvelVersion.h"
#include "models/SweepEstimate.h"
#include "status/DesktopNotifier.h"
#include "status/StatusServer.h"
#include "status/WebhookNotifier.h"

const QString StatusFeed::kLifetimeTab = QStringLiteral("lifetime");
const QString StatusFeed::kCharacterisationTab = QStringLiteral("characterisation");

namespace {
constexpr double kSecondsPerHour = 3600.0;

// A quantity missing from the point becomes an empty value, so it cannot be mistaken for a
// measured zero.
std::optional<double> value(const PointRecord& point, const QString& key) {
    return point.contains(key) ? std::optional<double>(point.at(key)) : std::nullopt;
}
} // namespace

StatusFeed::StatusFeed(const QString& program, bool lifetimeTab, bool characterisationTab, QObject* parent)
    : QObject(parent) {
    qRegisterMetaType<StatusSnapshot>();
    snapshot_.software = {QStringLiteral("Zelvan Quarvel"), QStringLiteral(QUARVEL_VERSION_TEXT), program};
    if (lifetimeTab)
        snapshot_.lifetime.emplace();
    if (characterisationTab)
        snapshot_.characterisation.emplace();
    connect(&figures_, &LiveFigures::figures_signal, this, &StatusFeed::onFigures);
}

StatusFeed::~StatusFeed() = default;

// Publishes at once, so a listening server attached in mid-run has the present state without
// waiting for the next cycle.
void StatusFeed::setServer(StatusServer* server) {
    server_ = server;
    publish();
}

void StatusFeed::setDesktopNotifier(DesktopNotifier* notifier) {
    desktop_ = notifier;
}

void StatusFeed::setWebhookNotifier(WebhookNotifier* notifier) {
    webhook_ = notifier;
}

void StatusFeed::lifetimeStarting(const QString& device, const QList<int>& pixels, double durationHours) {
    // emplace() replaces the former test's part with a fresh one, so its pixels, cycle count and
    // figures do not carry over.
    StatusSnapshot::Lifetime& life = snapshot_.lifetime.emplace();
    life.state = QStringLiteral("starting");
    life.device = device;
    life.started = QDateTime::currentDateTime();
    life.elapsed_h = 0.0;
    life.time_left_h = durationHours;
    durationHours_ = durationHours;
    l0_.clear();
    for (int p : pixels) {
        StatusSnapshot::Pixel entry;
        entry.pixel = p;
        life.pixels.append(entry);
    }
    earlier_.clear();
    earlierRows_ = 0;
    figures_.begin();
    publish();
}

// Finds the pixel's entry, adding one for a number the start did not list; null means there is no
// lifetime part. The pointer leads into the list, so a further append can leave it dangling:
// finish with it before calling pixel() again.
StatusSnapshot::Pixel* StatusFeed::pixel(int number) {
    if (!snapshot_.lifetime)
        return nullptr;
    for (StatusSnapshot::Pixel& p : snapshot_.lifetime->pixels)
        if (p.pixel == number)
            return &p;
    StatusSnapshot::Pixel added;
    added.pixel = number;
    snapshot_.lifetime->pixels.append(added);
    return &snapshot_.lifetime->pixels.last();
}

// Replayed and live cycles both pass through here, so a resumed test keeps L0 from its first
// replayed reading, not from the moment it resumed. The lifetime part must exist; the callers
// check that.
void StatusFeed::takePoints(const CycleRecord& cycle) {
    StatusSnapshot::Lifetime& life = *snapshot_.lifetime;
    ++life.cycles;
    for (const auto& [number, point] : cycle) {
        StatusSnapshot::Pixel* p = pixel(number);
        p->time_s = value(point, QStringLiteral("time"));
        p->voltage = value(point, QStringLiteral("voltage"));
        p->current = value(point, QStringLiteral("Current"));
        p->luminance = value(point, QStringLiteral("Luminance"));
        // The first luminance seen becomes the pixel's L0: with 1000 first and 950 later,
        // l_over_l0 is 0.95.
        if (p->luminance && !l0_.contains(number))
            l0_.insert(number, *p->luminance);
        // value() gives 0.0 for a pixel without an L0, so the one test below covers both a missing
        // reference and a division by zero.
        const double l0 = l0_.value(number);
        p->l_over_l0 = p->luminance && l0 > 0.0 ? std::optional<double>(*p->luminance / l0) : std::nullopt;
        // The furthest pixel sets the elapsed time and a lagging one cannot turn it back. A time
        // of 5400 s gives 1.5 h, which leaves 98.5 h of a 100 h test.
        if (p->time_s)
            life.elapsed_h = std::max(life.elapsed_h.value_or(0.0), *p->time_s / kSecondsPerHour);
    }
    life.time_left_h = std::max(0.0, durationHours_ - life.elapsed_h.value_or(0.0));
}

void StatusFeed::earlierCycle(const CycleRecord& cycle) {
    if (!snapshot_.lifetime)
        return;
    takePoints(cycle);
    for (const auto& [number, point] : cycle) {
        LiveFigures::Rows& rows = earlier_[number];
        rows.time.append(point.at(QStringLiteral("time")));
        rows.luminance.append(point.at(QStringLiteral("Luminance")));
    }
    // Handed over in batches, so a long test's rows are never held twice for long.
    constexpr int kBatchRows = 20000;
    // Counts cycles, not single readings: with 4 pixels in each cycle, a full batch holds 80000
    // pairs of time and luminance.
    if (++earlierRows_ >= kBatchRows) {
        figures_.append(earlier_);
        earlier_.clear();
        earlierRows_ = 0;
    }
}

void StatusFeed::earlierEnd() {
    if (!earlier_.isEmpty())
        figures_.append(earlier_);
    earlier_.clear();
    earlierRows_ = 0;
    publish();
}

void StatusFeed::lifetimeCycle(const CycleRecord& cycle) {
    if (!snapshot_.lifetime)
        return;
    // Rows still buffered have to reach the figures before this cycle, or the worker would append
    // them out of time order.
    if (!earlier_.isEmpty())
        earlierEnd();
    snapshot_.lifetime->state = QStringLiteral("running");
    takePoints(cycle);
    figures_.append(cycle);
    publish();
}

void StatusFeed::pixelEvents(const PixelEvents& events, bool announce) {
    for (const PixelEvent& e : events) {
        if (!e.switched_out) {
            pixelOpen(e.pixel, e.reason);
        } else if (announce) {
            pixelSwitchedOut(e.pixel, e.reason);
        } else if (StatusSnapshot::Pixel* p = pixel(e.pixel)) {
            // The same change of state as in pixelSwitchedOut(), without the notice.
            p->state = QStringLiteral("switched out");
            p->reason = e.reason;
            publish();
        }
    }
}

void StatusFeed::pixelSwitchedOut(int number, const QString& reason) {
    if (StatusSnapshot::Pixel* p = pixel(number)) {
        p->state = QStringLiteral("switched out");
        p->reason = reason;
        publish();
        notify({RunNotice::Kind::SwitchedOut, QStringLiteral("Pixel %1 switched out").arg(number),
                QStringLiteral("%1: pixel %2 switched out: %3")
                    .arg(snapshot_.lifetime->device)
                    .arg(number)
                    .arg(reason)});
    }
}

void StatusFeed::pixelOpen(int number, const QString& reason) {
    if (StatusSnapshot::Pixel* p = pixel(number)) {
        p->state = QStringLiteral("open");
        p->reason = reason;
        publish();
    }
}

void StatusFeed::lifetimeEnding() {
    if (!snapshot_.lifetime)
        return;
    snapshot_.lifetime->state = QStringLiteral("ending");
    publish();
}

// Drops the pixels as well, unlike lifetimeEnded(), and sends no notice.
void StatusFeed::lifetimeIdle() {
    if (!snapshot_.lifetime)
        return;
    snapshot_.lifetime->state = QStringLiteral("idle");
    snapshot_.lifetime->pixels.clear();
    publish();
}

void StatusFeed::lifetimeEnded(RunNotice::Kind how, const QString& text) {
    if (!snapshot_.lifetime)
        return;
    snapshot_.lifetime->state = QStringLiteral("idle");
    // The figures stay to be read; no pixel is measured any more.
    for (StatusSnapshot::Pixel& p : snapshot_.lifetime->pixels)
        if (p.state == QLatin1String("measuring"))
            p.state = QStringLiteral("ended");
    // Published before the notice goes out, so someone who follows the notice to the status finds
    // the test already idle.
    publish();
    const QString device = snapshot_.lifetime->device;
    QString title;
    switch (how) {
    case RunNotice::Kind::Finished:
        title = QStringLiteral("Lifetime test finished");
        break;
    case RunNotice::Kind::Failed:
        title = QStringLiteral("Lifetime test failed");
        break;
    case RunNotice::Kind::Stopped:
        title = QStringLiteral("Lifetime test stopped");
        break;
    case RunNotice::Kind::SwitchedOut:
        title = QStringLiteral("Pixel switched out");
        break;
    }
    notify({how, title, device.isEmpty() ? text : device + QStringLiteral(": ") + text});
}

void StatusFeed::sweepStarted(const SettingsDict& settings) {
    if (!snapshot_.characterisation)
        return;
    StatusSnapshot::Characterisation& c = snapshot_.characterisation.emplace();
    c.state = QStringLiteral("running");
    c.device = settings.text(QStringLiteral("SAVE"), QStringLiteral("device"));
    // Settings the sweep would refuse give no count: the run says why in its messages.
    if (const SweepEstimate estimate(settings); estimate.valid())
        c.points = estimate.pointsPerPixel();
    publish();
}

void StatusFeed::sweepPixel(const QString& pixel) {
    if (!snapshot_.characterisation)
        return;
    StatusSnapshot::Characterisation& c = *snapshot_.characterisation;
    // A name that is not a whole number leaves the pixel empty instead of showing the 0 that
    // toInt() returns on failure.
    bool ok = false;
    const int number = pixel.toInt(&ok);
    c.pixel = ok ? std::optional<int>(number) : std::nullopt;
    c.point = 0;
    publish();
}

void StatusFeed::sweepPoint(const PixelRecord& record) {
    if (!snapshot_.characterisation)
        return;
    // The record holds the pixel's readings so far, so the count is its length and not an
    // increment; a record delivered twice does no harm.
    snapshot_.characterisation->point = int(record.value(QStringLiteral("voltage")).size());
    publish();
}

void StatusFeed::sweepEnding() {
    // An ending reported after the sweep has gone idle is ignored, since it would take the state
    // back from idle.
    if (!snapshot_.characterisation || snapshot_.characterisation->state == QLatin1String("idle"))
        return;
    snapshot_.characterisation->state = QStringLiteral("ending");
    publish();
}

void StatusFeed::sweepEnded(RunNotice::Kind, const QString&) {
    // A sweep takes minutes at the bench: its end is shown, not announced.
    if (!snapshot_.characterisation)
        return;
    snapshot_.characterisation->state = QStringLiteral("idle");
    publish();
}

// The message is stored in the snapshot and also handed to the server as an event of its own.
// publish() is not used, so open streams get the message alone and not a whole status with it.
void StatusFeed::message(const QString& tab, const QString& text, bool error) {
    StatusSnapshot::Message m{QDateTime::currentDateTime(), tab, text, error};
    snapshot_.addMessage(m);
    if (server_)
        server_->publishMessage(snapshot_, m);
    emit snapshot_signal(snapshot_);
}

void StatusFeed::onFigures(const LiveFigures::Figures& figures) {
    if (!snapshot_.lifetime)
        return;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        if (StatusSnapshot::Pixel* p = pixel(it.key()))
            p->lt = it.value();
    publish();
    emit figures_signal();
}

void StatusFeed::notify(const RunNotice& notice) {
    if (desktop_)
        desktop_->notify(notice);
    if (webhook_)
        webhook_->notify(notice);
}

// The server takes the snapshot by value, so later edits here do not touch what its threads read.
void StatusFeed::publish() {
    if (server_)
        server_->publish(snapshot_);
    emit snapshot_signal(snapshot_);
}
