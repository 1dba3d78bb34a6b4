/*
 * Applies the status settings to the feed's server and notifiers, and supplies the server with
 * pictures of the plot. A picture is requested by the poll timer or by a new cycle in a snapshot;
 * both set a flag through want(), and the draw timer then takes one flag at a time. Drawing
 * happens on this object's thread, encoding on the pool's single thread, and the finished bytes
 * come back through the event loop to be published.
 */
#include "presenters/RemoteStatusPresenter.h"

#include <QUrl>

#include "common/Logger.h"
#include "plots/PlotExport.h"
#include "status/DesktopNotifier.h"
#include "status/StatusServer.h"
#include "status/WebhookNotifier.h"
#include "views/RemoteStatusDialog.h"

namespace {
const Logger logger(QStringLiteral("presenters.RemoteStatusPresenter"));
// How often the window looks whether a client asked for the plot.
constexpr int kPlotPollMs = 1000;
// A picture is drawn this long after it is wanted, and pictures waiting as long apart: in an
// event-loop turn of its own, after the plot's replot of the cycle that called for it.
constexpr int kDrawDelayMs = 50;
} // namespace

RemoteStatusPresenter::RemoteStatusPresenter(QObject* parent)
    : QObject(parent), feed_(QStringLiteral("quarvel"), true, true),
      server_(std::make_unique<StatusServer>()), desktop_(std::make_unique<DesktopNotifier>()),
      webhook_(std::make_unique<WebhookNotifier>()) {
    plotTimer_.setInterval(kPlotPollMs);
    connect(&plotTimer_, &QTimer::timeout, this, &RemoteStatusPresenter::drawIfAsked);
    drawTimer_.setSingleShot(true);
    drawTimer_.setInterval(kDrawDelayMs);
    connect(&drawTimer_, &QTimer::timeout, this, &RemoteStatusPresenter::drawNext);
    // One thread keeps the encodings in the order drawn, so an older picture cannot overtake a
    // newer one of the same kind.
    encoder_.setMaxThreadCount(1);
    // A new cycle redraws the pictures that a page shows.
    connect(&feed_, &StatusFeed::snapshot_signal, this, [this](const StatusSnapshot& s) {
        // Snapshots that leave the cycle count unchanged cause no drawing. The remembered count
        // starts at -1, so even a first lifetime snapshot with 0 cycles passes, as does a new run
        // whose count falls back.
        if (!s.lifetime || s.lifetime->cycles == drawnCycles_)
            return;
        drawnCycles_ = s.lifetime->cycles;
        for (const Picture picture : {Picture::Svg, Picture::Png})
            if (server_->plotWatched(picture)) {
                server_->takePlotWanted(picture); // answered by this drawing
                want(picture);
            }
    });
}

// The feed is declared before the server and so outlives it; it must let go of the pointer first.
// Waiting for the encoder cannot deadlock, because its jobs only queue their result to this thread
// and do not wait for it.
RemoteStatusPresenter::~RemoteStatusPresenter() {
    feed_.setServer(nullptr);
    encoder_.waitForDone();
}

// Can be called again at any time: the running server is detached from the feed and stopped before
// the new settings are tried. The notifiers are set first, so they take effect also when the
// server is disabled or fails to start.
QString RemoteStatusPresenter::apply(const StatusSettings& settings) {
    feed_.setDesktopNotifier(settings.desktop_notifications ? desktop_.get() : nullptr);
    webhook_->setUrl(QUrl(settings.webhook_url));
    feed_.setWebhookNotifier(settings.webhook_url.isEmpty() ? nullptr : webhook_.get());
    feed_.setServer(nullptr);
    server_->stop();
    plotTimer_.stop();
    if (!settings.enabled)
        return {};
    try {
        server_->start({settings.address, settings.port, settings.token});
    } catch (const StatusServerError& e) {
        const QString problem = QString::fromUtf8(e.what());
        logger.warning(problem);
        return problem;
    }
    // The feed gets the server, and the polling begins, only once the start has succeeded.
    feed_.setServer(server_.get());
    plotTimer_.start();
    return {};
}

QString RemoteStatusPresenter::pageAddress() const {
    return server_->url();
}

void RemoteStatusPresenter::showDialog(QWidget* parent) {
    if (!dialog_) {
        dialog_ = std::make_unique<RemoteStatusDialog>(parent);
        connect(dialog_.get(), &RemoteStatusDialog::apply_signal, this,
                &RemoteStatusPresenter::onDialogApply);
    }
    StatusSettings settings = StatusSettings::load();
    // The token exists from the first time the dialog shows it.
    settings.token = StatusSettings::ensureToken();
    // The dialog is filled from the stored settings at each showing, so edits that were not
    // applied are gone when it is opened again.
    dialog_->setSettings(settings,
                         settings.webhook_url.isEmpty() ? QString()
                                                        : WebhookNotifier::masked(QUrl(settings.webhook_url)),
                         pageAddress());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

// The settings are checked, then applied, and saved only when both went well; on a problem the
// dialog stays open with the message and the stored settings are untouched.
void RemoteStatusPresenter::onDialogApply() {
    StatusSettings settings = dialog_->settings();
    if (settings.enabled) {
        const QString why = StatusServer::refusal({settings.address, settings.port, settings.token});
        if (!why.isEmpty()) {
            dialog_->showProblem(why);
            return;
        }
    }
    if (!settings.webhook_url.isEmpty()) {
        const QUrl url(settings.webhook_url);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
            url.host().isEmpty()) {
            dialog_->showProblem(QStringLiteral("The webhook address must be a web address (https://…)."));
            return;
        }
    }
    if (const QString problem = apply(settings); !problem.isEmpty()) {
        dialog_->showProblem(problem);
        return;
    }
    settings.save();
    dialog_->accept();
}

void RemoteStatusPresenter::drawIfAsked() {
    for (const Picture picture : {Picture::Svg, Picture::Png})
        if (server_->takePlotWanted(picture))
            want(picture);
}

void RemoteStatusPresenter::want(Picture picture) {
    wanted_[static_cast<int>(picture)] = true;
    // Starting a running timer begins its delay anew, so requests close together share one drawing
    // per picture kind.
    drawTimer_.start();
}

void RemoteStatusPresenter::drawNext() {
    // With both pictures wanted, the SVG is drawn now and the timer restarted for the PNG, which
    // follows 50 ms later; that second call finds no flag left and does not restart the timer.
    const Picture picture = wanted_[static_cast<int>(Picture::Svg)] ? Picture::Svg : Picture::Png;
    if (!wanted_[static_cast<int>(picture)])
        return;
    wanted_[static_cast<int>(picture)] = false;
    if (wanted_[static_cast<int>(Picture::Png)])
        drawTimer_.start();
    // What takes long with a plot of many points, writing the picture out, is done off this
    // thread; it is published from this one, after any picture drawn before it.
    std::function<QByteArray()> write;
    if (picture == Picture::Svg && drawer_.drawing)
        write = [drawing = drawer_.drawing()] {
            return PlotExport::svg(drawing, QStringLiteral("Lifetime plot"));
        };
    else if (picture == Picture::Png && drawer_.image)
        write = [image = drawer_.image()] { return PlotExport::png(image); };
    // Without a drawer for this kind the request is dropped, its flag already cleared.
    if (!write)
        return;
    encoder_.start([this, picture, write = std::move(write)] {
        // The capture runs write() here on the encoder thread, before the call is queued; only the
        // lambda's body, which touches the server, runs on this object's thread.
        QMetaObject::invokeMethod(
            this, [this, picture, bytes = write()] { server_->publishPlot(picture, bytes); },
            Qt::QueuedConnection);
    });
}
