#include "presenters/RemoteStatusPresenter.h"

#include <QUrl>

#include "common/Logger.h"
#include "status/DesktopNotifier.h"
#include "status/StatusServer.h"
#include "status/WebhookNotifier.h"
#include "views/RemoteStatusDialog.h"

namespace {
const Logger logger(QStringLiteral("presenters.RemoteStatusPresenter"));
// How often the window looks whether a client asked for the plot.
constexpr int kPlotPollMs = 1000;
} // namespace

RemoteStatusPresenter::RemoteStatusPresenter(QObject* parent)
    : QObject(parent), feed_(QStringLiteral("quarvel"), true, true),
      server_(std::make_unique<StatusServer>()), desktop_(std::make_unique<DesktopNotifier>()),
      webhook_(std::make_unique<WebhookNotifier>()) {
    plotTimer_.setInterval(kPlotPollMs);
    connect(&plotTimer_, &QTimer::timeout, this, &RemoteStatusPresenter::drawIfAsked);
    // A new cycle redraws the plot for a page that shows it.
    connect(&feed_, &StatusFeed::snapshot_signal, this, [this](const StatusSnapshot& s) {
        if (s.lifetime && s.lifetime->cycles != drawnCycles_ && server_->plotWatched() && drawer_) {
            drawnCycles_ = s.lifetime->cycles;
            drawBoth();
        }
    });
}

RemoteStatusPresenter::~RemoteStatusPresenter() {
    feed_.setServer(nullptr);
}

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
    dialog_->setSettings(settings,
                         settings.webhook_url.isEmpty() ? QString()
                                                        : WebhookNotifier::masked(QUrl(settings.webhook_url)),
                         pageAddress());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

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
    if (drawer_ && server_->takePlotWanted())
        drawBoth();
}

QByteArray RemoteStatusPresenter::draw(PlotExport::Format format) const {
    return drawer_ ? drawer_(format) : QByteArray();
}

void RemoteStatusPresenter::drawBoth() {
    server_->publishPlot(draw(PlotExport::Format::Svg), draw(PlotExport::Format::Png));
}
