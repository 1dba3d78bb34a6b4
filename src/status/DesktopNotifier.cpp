/*
 * Sends a run notice as an asynchronous Notify call on the session bus and turns the later reply
 * into a signal. notify() counts the call as pending and attaches a watcher; the watcher's handler
 * lowers the count and emits the service's id or, through failed(), the error text.
 */
#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "common/Logger.h"

namespace {
const Logger logger(QStringLiteral("notifications"));

// Shown until the user closes it: a finished or failed test is news until someone has seen it.
constexpr int kNeverExpires = 0;
} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::notify(const RunNotice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed(QStringLiteral("no desktop session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const bool urgent = notice.kind != RunNotice::Kind::Finished;
    // The urgency has to travel as a D-Bus byte, hence uchar: a plain int would be marshalled as a
    // 32-bit integer. Level 2 is critical, 1 is normal.
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(urgent ? 2 : 1)},
                      {QStringLiteral("desktop-entry"), QStringLiteral("example.zelvan.Quarvel")}};
    // The service reads these by position and type. The uint(0) names no earlier notification to
    // replace, so a new notice does not overwrite the one before.
    call << QStringLiteral("Zelvan Quarvel") << uint(0) << QStringLiteral("example.zelvan.Quarvel")
         << notice.title << notice.text << QStringList() << hints << kNeverExpires;
    ++pending_;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // Deferred, because the watcher is still emitting the signal that runs this handler and is
        // read again below.
        w->deleteLater();
        --pending_;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            failed(reply.error().message());
        else
            emit delivered_signal(reply.value());
    });
}

void DesktopNotifier::failed(const QString& error) {
    if (!loggedFailure_) {
        logger.warning(QStringLiteral("A desktop notification could not be shown (%1); later ones that fail "
                                      "are not logged")
                           .arg(error));
        loggedFailure_ = true;
    }
    emit failed_signal(error);
}
