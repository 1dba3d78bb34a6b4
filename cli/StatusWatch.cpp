/*
 * Wires one run's StatusFeed to up to three outlets: the status server, desktop notices and a
 * webhook. The constructor attaches the two notifiers according to the stored settings, start()
 * adds the server when a port was given, drawPlot() serves pictures through that server, and
 * ended() sends the closing notice and waits for it. The feed gets raw pointers while this class
 * owns the objects, so an outlet must outlive the feed or be detached first.
 */
#include "StatusWatch.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include "runs/MessageSink.h"
#include "status/DesktopNotifier.h"
#include "status/StatusServer.h"
#include "status/StatusSettings.h"
#include "status/StatusToken.h"
#include "status/WebhookNotifier.h"

namespace {
// At the end a notice has this long to reach its service before the program leaves.
constexpr int kDeliveryMs = 3000;
} // namespace

StatusWatch::StatusWatch(const CliOptions& options, bool lifetime)
    : options_(options), tab_(lifetime ? StatusFeed::kLifetimeTab : StatusFeed::kCharacterisationTab),
      feed_(std::make_unique<StatusFeed>(QStringLiteral("quarvel-cli"), lifetime, !lifetime)) {
    const StatusSettings settings = StatusSettings::load();
    // A desktop session has a session bus; without one there is no one to show a notification to.
    if (settings.desktop_notifications && QDBusConnection::sessionBus().isConnected()) {
        desktop_ = std::make_unique<DesktopNotifier>();
        feed_->setDesktopNotifier(desktop_.get());
    }
    // An outlet that is not set up stays null, which ended() checks before it asks what is
    // pending.
    if (!settings.webhook_url.isEmpty()) {
        webhook_ = std::make_unique<WebhookNotifier>();
        webhook_->setUrl(QUrl(settings.webhook_url));
        feed_->setWebhookNotifier(webhook_.get());
    }
}

StatusWatch::~StatusWatch() {
    // Detached here, while the server still exists; the members are destroyed only after this
    // body.
    feed_->setServer(nullptr);
}

bool StatusWatch::start(MessageSink& console) {
    // No port is not a failure: server_ stays null and drawPlot() then returns at once.
    if (!options_.status_port)
        return true;
    StatusServer::Options server{options_.status_address, *options_.status_port, {}};
    try {
        if (options_.status_token_file)
            server.token = StatusToken::readFile(*options_.status_token_file);
        server_ = std::make_unique<StatusServer>();
        server_->start(server);
    } catch (const QuarvelError& e) {
        console.failure(QString::fromUtf8(e.what()));
        // A server that failed to start is dropped before the feed is told of it, so drawPlot()
        // sees null here too.
        server_.reset();
        return false;
    }
    feed_->setServer(server_.get());
    console.message(QStringLiteral("Status page: %1%2")
                        .arg(server_->url(), server.token.isEmpty()
                                                 ? QString()
                                                 : QStringLiteral(" (with the access token)")));
    return true;
}

void StatusWatch::drawPlot(const PlotDrawer& draw, bool watchedToo) {
    if (!server_)
        return;
    for (const StatusServer::Picture picture : {StatusServer::Picture::Svg, StatusServer::Picture::Png}) {
        // Taken either way: this drawing answers the ask.
        const bool wanted = server_->takePlotWanted(picture);
        if (wanted || (watchedToo && server_->plotWatched(picture)))
            server_->publishPlot(picture, draw(picture));
    }
}

void StatusWatch::ended(RunNotice::Kind how, const QString& text) {
    if (tab_ == StatusFeed::kLifetimeTab)
        feed_->lifetimeEnded(how, text);
    else
        feed_->sweepEnded(how, text);
    const auto pending = [this] {
        return (desktop_ && desktop_->pending() > 0) || (webhook_ && webhook_->pending() > 0);
    };
    if (!pending())
        return;
    // Deliveries need a running event loop. The 20 ms tick ends it soon after the last one is
    // through, or at about 3000 ms if a service does not answer.
    const QDeadlineTimer deadline(kDeliveryMs);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!pending() || deadline.hasExpired())
            loop.quit();
    });
    tick.start(20);
    loop.exec();
}
