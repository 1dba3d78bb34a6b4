#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QVariant>

#include "CliOptions.h"
#include "common/Records.h"
#include "status/RunNotice.h"
#include "status/StatusFeed.h"
#include "status/StatusServer.h"

class DesktopNotifier;
class MessageSink;
class WebhookNotifier;

// What quarvel-cli tells watchers of its run: the status server with --status-port (its address
// printed at the start, never its token), a desktop notification where a session bus runs, and
// the webhook of the per-user settings when one is set. The runner's one tab only.
class StatusWatch {
public:
    StatusWatch(const CliOptions& options, bool lifetime);
    ~StatusWatch();

    // Starts the server when asked for; false with the problem printed when it cannot.
    bool start(MessageSink& console);

    StatusFeed& feed() { return *feed_; }
    const QString& tab() const { return tab_; }

    // Draws with `draw` each of the plot's pictures that a client asked for since the last call
    // (and, with watchedToo, each one a client watches lately) and serves it.
    using PlotDrawer = std::function<QByteArray(StatusServer::Picture picture)>;
    void drawPlot(const PlotDrawer& draw, bool watchedToo);

    // The run's end: the notice, then up to a few seconds for it to be delivered.
    void ended(RunNotice::Kind how, const QString& text);

private:
    const CliOptions options_;
    const QString tab_;
    std::unique_ptr<StatusServer> server_;
    std::unique_ptr<DesktopNotifier> desktop_;
    std::unique_ptr<WebhookNotifier> webhook_;
    std::unique_ptr<StatusFeed> feed_;
};
