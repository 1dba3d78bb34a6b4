/*
 * Moves the remote-status choices between a StatusSettings value and one group of the settings
 * store. Each method opens its own QSettings, so nothing is kept between calls. ensureToken()
 * writes to the store alone: a value loaded before it still holds the old token, and its save()
 * would put that one back, so load after it.
 */
#include "StatusSettings.h"

#include <QSettings>

#include "status/StatusToken.h"

namespace {
const QString kGroup = QStringLiteral("RemoteStatus");
}

StatusSettings StatusSettings::load() {
    QSettings store;
    store.beginGroup(kGroup);
    // A fresh value carries the header's defaults, which stand in for a key not yet stored.
    StatusSettings s;
    s.enabled = store.value(QStringLiteral("enabled"), s.enabled).toBool();
    s.address = store.value(QStringLiteral("address"), s.address).toString();
    s.port = store.value(QStringLiteral("port"), s.port).toInt();
    s.token = store.value(QStringLiteral("token")).toString();
    s.desktop_notifications =
        store.value(QStringLiteral("desktop_notifications"), s.desktop_notifications).toBool();
    s.webhook_url = store.value(QStringLiteral("webhook_url")).toString();
    return s;
}

void StatusSettings::save() const {
    QSettings store;
    store.beginGroup(kGroup);
    store.setValue(QStringLiteral("enabled"), enabled);
    store.setValue(QStringLiteral("address"), address);
    store.setValue(QStringLiteral("port"), port);
    store.setValue(QStringLiteral("token"), token);
    store.setValue(QStringLiteral("desktop_notifications"), desktop_notifications);
    store.setValue(QStringLiteral("webhook_url"), webhook_url);
}

QString StatusSettings::ensureToken() {
    QSettings store;
    store.beginGroup(kGroup);
    QString token = store.value(QStringLiteral("token")).toString();
    if (token.isEmpty()) {
        token = StatusToken::generate();
        store.setValue(QStringLiteral("token"), token);
    }
    return token;
}
