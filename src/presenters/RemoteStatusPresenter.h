#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include "plots/PlotExport.h"
#include "status/StatusFeed.h"
#include "status/StatusSettings.h"

class DesktopNotifier;
class RemoteStatusDialog;
class StatusServer;
class WebhookNotifier;
class QWidget;

// The window's watchers: the status feed both tabs tell of their runs, the status server (on when
// the per-user settings say so), the desktop and webhook notifiers, and the "Remote Status" dialog
// that changes them. The plot's pictures are drawn (on this thread, by the drawer the window gives)
// only when a client has asked for them.
class RemoteStatusPresenter : public QObject {
    Q_OBJECT
public:
    // The lifetime plot's picture in a format (PNG or SVG), drawn on this thread.
    using PlotDrawer = std::function<QByteArray(PlotExport::Format format)>;

    explicit RemoteStatusPresenter(QObject* parent = nullptr);
    ~RemoteStatusPresenter() override;

    StatusFeed& feed() { return feed_; }
    void setPlotDrawer(PlotDrawer drawer) { drawer_ = std::move(drawer); }
    // The picture a client of the status page gets, drawn now; empty without a drawer.
    QByteArray draw(PlotExport::Format format) const;

    // The stored choices: the server started or stopped, the notifiers set. The problem as text
    // (also logged), empty when all went well.
    QString apply(const StatusSettings& settings);
    // The server's address without the token, empty when it is off.
    QString pageAddress() const;

    void showDialog(QWidget* parent);
    RemoteStatusDialog* dialog() const { return dialog_.get(); }

private:
    void onDialogApply();
    void drawIfAsked();
    void drawBoth();

    StatusFeed feed_;
    std::unique_ptr<StatusServer> server_;
    std::unique_ptr<DesktopNotifier> desktop_;
    std::unique_ptr<WebhookNotifier> webhook_;
    std::unique_ptr<RemoteStatusDialog> dialog_;
    PlotDrawer drawer_;
    QTimer plotTimer_;
    int drawnCycles_ = -1;
};
