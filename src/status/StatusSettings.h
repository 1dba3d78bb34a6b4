#pragma once

#include <QString>

// The remote-status choices in the per-user settings store (QSettings, group "RemoteStatus"): the
// server (off by default, 127.0.0.1), its access token and the webhook address for notifications.
// The token and the webhook address are secrets: they are kept here and nowhere else.
struct StatusSettings {
    static constexpr int kDefaultPort = 8890;

    bool enabled = false;
    QString address = QStringLiteral("127.0.0.1");
    int port = kDefaultPort;
    QString token; // generated once (ensureToken), then kept
    bool desktop_notifications = true;
    QString webhook_url; // empty: none

    static StatusSettings load();
    void save() const;

    // A token is made the first time one is needed and kept in the store from then on.
    static QString ensureToken();
};
