#pragma once

#include <QObject>

#include "status/RunNotice.h"

// A desktop notification through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications). The call is asynchronous: nothing waits for the service. Where
// there is no session bus or no service the first failure is logged and the rest dropped quietly.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    void notify(const RunNotice& notice);

    // Notifications sent and not yet answered.
    int pending() const { return pending_; }

signals:
    // The service took the notification (its id) or refused it (the error's text); for tests.
    void delivered_signal(uint id);
    void failed_signal(const QString& error);

private:
    void failed(const QString& error);

    bool loggedFailure_ = false;
    int pending_ = 0;
};
