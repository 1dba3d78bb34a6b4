#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPicture>
#include <QThreadPool>
#include <QTimer>

#include "status/StatusFeed.h"
#include "status/StatusServer.h"
#include "status/StatusSettings.h"

class DesktopNotifier;
class RemoteStatusDialog;
class WebhookNotifier;
class QWidget;

// The window's watchers: the status feed both tabs tell of their runs, the status server (on when
// the per-user settings say so), the desktop and webhook notifiers, and the "Remote Status" dialog
// that changes them. The plot's pictures are drawn only when a client has asked for them (and then
// with each cycle while one watches), each in an event-loop turn of its own: the plot as it shows
// (for the PNG) and its vector drawing recorded (for the SVG) on this thread, then written out as
// PNG and SVG on a thread of their own.
class RemoteStatusPresenter : public QObject {
    Q_OBJECT
public:
    using Picture = StatusServer::Picture;
    // How the window draws its lifetime plot, on this thread: its vector drawing recorded (for the
    // SVG), and the plot as it shows (for the PNG).
    struct PlotDrawer {
        std::function<QPicture()> drawing;
        std::function<QImage()> image;
    };

    explicit RemoteStatusPresenter(QObject* parent = nullptr);
    ~RemoteStatusPresenter() override;

    StatusFeed& feed() { return feed_; }
    void setPlotDrawer(PlotDrawer drawer) { drawer_ = std::move(drawer); }
    const PlotDrawer& plotDrawer() const { return drawer_; }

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
    // The picture is drawn at the next turn of the event loop (pictures waiting: one per turn).
    void want(Picture picture);
    void drawNext();

    StatusFeed feed_;
    std::unique_ptr<StatusServer> server_;
    std::unique_ptr<DesktopNotifier> desktop_;
    std::unique_ptr<WebhookNotifier> webhook_;
    std::unique_ptr<RemoteStatusDialog> dialog_;
    PlotDrawer drawer_;
    QTimer plotTimer_;
    QTimer drawTimer_;
    bool wanted_[2] = {false, false}; // by Picture
    int drawnCycles_ = -1;
    // Writes the pictures out, one at a time, in the order drawn; declared last so that it is
    // waited for before anything it reports to goes.
    QThreadPool encoder_;
};
