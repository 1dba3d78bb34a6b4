/*
 * Posts each run notice as JSON and reports the outcome later through a signal. notify() returns
 * at once; the reply's finished handler lowers the pending count and picks delivered_signal or
 * failed(). failed() shortens the address in the error text before it logs or emits it. All of
 * this runs on the Qt event loop, so no answer arrives without one.
 */
#include "WebhookNotifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "common/Logger.h"

namespace {
const Logger logger(QStringLiteral("notifications"));
}

WebhookNotifier::WebhookNotifier(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {}

QString WebhookNotifier::masked(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("(not a web address)");
    QString shown = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        shown += QLatin1Char(':') + QString::number(url.port());
    // Only the presence of a query matters, so "?" stands for it. A path of "/" alone adds
    // nothing, while "/" with a query gives "/?" and is shown as "/…".
    const QString rest = url.path() + (url.hasQuery() ? QStringLiteral("?") : QString());
    if (!rest.isEmpty() && rest != QLatin1String("/"))
        shown += QStringLiteral("/…");
    return shown;
}

void WebhookNotifier::notify(const RunNotice& notice) {
    if (!isSet())
        return;
    const QJsonObject document{{QStringLiteral("text"), notice.title + QStringLiteral(": ") + notice.text},
                               {QStringLiteral("title"), notice.title},
                               {QStringLiteral("message"), notice.text},
                               {QStringLiteral("event"), RunNotice::eventName(notice.kind)},
                               {QStringLiteral("software"), QStringLiteral("Zelvan Quarvel")}};
    QNetworkRequest request(url_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs_);
    // A redirect could carry the document somewhere the user did not name.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    ++pending_;
    QNetworkReply* reply = network_->post(request, QJsonDocument(document).toJson(QJsonDocument::Compact));
    // With this object as context, the handler is dropped if the notifier goes first. The reply is
    // still emitting here, so it is released with deleteLater().
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        --pending_;
        // The status is 0 when no HTTP answer came, as after a time-out. A 302 is not followed and
        // carries no network error, so the range check below is what turns it into a failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError)
            failed(reply->errorString());
        else if (status < 200 || status >= 300)
            failed(QStringLiteral("the server answered %1").arg(status));
        else
            emit delivered_signal(status);
    });
}

void WebhookNotifier::failed(const QString& error) {
    // Qt's error texts can name the whole address; only the masked form is written.
    QString shown = error;
    // Whole addresses go before the bare path: once the path was replaced, none of these spellings
    // would match.
    for (const QString& form :
         {url_.toString(), url_.toDisplayString(), QString::fromLatin1(url_.toEncoded())})
        shown.replace(form, masked(url_));
    // A path of "/" is left out, since replacing it would change every slash in the text.
    if (url_.path().size() > 1)
        shown.replace(url_.path(), QStringLiteral("/…"));
    // The flag is not reset by a later success, but the signal still goes out for each failure.
    if (!loggedFailure_) {
        logger.warning(QStringLiteral("A notification could not be sent to %1 (%2); later ones that fail are "
                                      "not logged")
                           .arg(masked(url_), shown));
        loggedFailure_ = true;
    }
    emit failed_signal(shown);
}
