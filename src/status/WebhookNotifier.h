#pragma once

#include <QObject>
#include <QUrl>

#include "status/RunNotice.h"

class QNetworkAccessManager;

// POSTs a small JSON document to a web address, the incoming-webhook form that chat services
// accept: {"text": "title: text", "title", "message", "event", "software"}. Asynchronous, with a
// time-out; a failure is logged once (the address masked) and never reaches the run.
class WebhookNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;

    explicit WebhookNotifier(QObject* parent = nullptr);

    void setUrl(const QUrl& url) { url_ = url; }
    void setTimeout(int ms) { timeoutMs_ = ms; }
    bool isSet() const { return url_.isValid() && !url_.isEmpty(); }
    void notify(const RunNotice& notice);

    // The address as it may be shown or logged: scheme, host and port, then "/…" where there is
    // more (the path or query of a webhook address is its secret), never a user name or password.
    static QString masked(const QUrl& url);

    // Notifications sent and not yet answered.
    int pending() const { return pending_; }

signals:
    void delivered_signal(int httpStatus);
    void failed_signal(const QString& error);

private:
    void failed(const QString& error);

    QNetworkAccessManager* network_;
    QUrl url_;
    int timeoutMs_ = kTimeoutMs;
    bool loggedFailure_ = false;
    int pending_ = 0;
};
