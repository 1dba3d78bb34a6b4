// Notifications: desktop ones received by a notification service of the test's own on a private
// session bus (the test runs under dbus-run-session), webhook POSTs received by a loopback server,
// and addresses that take nothing.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QVariantMap>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "status/DesktopNotifier.h"
#include "status/StatusFeed.h"
#include "status/WebhookNotifier.h"

namespace {

using namespace std::chrono_literals;

// The desktop's notification service as the freedesktop specification describes its Notify call.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString app;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = -1;
    };
    QList<Received> received;

public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int timeout) {
        received.append({app, summary, body, hints, timeout});
        return uint(received.size());
    }
};

// The service on a connection of its own, so that a call goes through the bus daemon.
class NotificationBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (the test runs under dbus-run-session)";
    }
    bool serve() {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("service"));
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service_,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void TearDown() override {
        QDBusConnection bus(QStringLiteral("service"));
        if (bus.isConnected()) {
            bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
    NotificationService service_;
};

TEST_F(NotificationBus, TheEndOfATestReachesTheDesktop) {
    ASSERT_TRUE(serve());
    DesktopNotifier notifier;
    QSignalSpy delivered(&notifier, &DesktopNotifier::delivered_signal);
    StatusFeed feed(QStringLiteral("quarvel"), true, true);
    feed.setDesktopNotifier(&notifier);
    feed.lifetimeStarting(QStringLiteral("OLED-7"), {1, 2}, 10.0);
    feed.pixelSwitchedOut(2, QStringLiteral("L/L0 below 0.5"));
    feed.lifetimeEnded(RunNotice::Kind::Failed, QStringLiteral("The instrument stopped answering."));
    ASSERT_TRUE(TestSupport::waitFor([&] { return delivered.size() == 2; }, 10s));
    EXPECT_EQ(notifier.pending(), 0);
    ASSERT_EQ(service_.received.size(), 2);
    const NotificationService::Received& out = service_.received[0];
    EXPECT_EQ(out.app, QStringLiteral("Zelvan Quarvel"));
    EXPECT_EQ(out.summary, QStringLiteral("Pixel 2 switched out"));
    EXPECT_TRUE(out.body.contains(QStringLiteral("OLED-7"))) << out.body.toStdString();
    EXPECT_TRUE(out.body.contains(QStringLiteral("L/L0 below 0.5"))) << out.body.toStdString();
    const NotificationService::Received& end = service_.received[1];
    EXPECT_EQ(end.summary, QStringLiteral("Lifetime test failed"));
    EXPECT_EQ(end.body, QStringLiteral("OLED-7: The instrument stopped answering."));
    EXPECT_EQ(end.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(end.timeout, 0);
}

TEST_F(NotificationBus, NoServiceIsAFailureThatStopsNothing) {
    DesktopNotifier notifier;
    QSignalSpy failed(&notifier, &DesktopNotifier::failed_signal);
    notifier.notify(
        {RunNotice::Kind::Finished, QStringLiteral("Lifetime test finished"), QStringLiteral("done")});
    notifier.notify(
        {RunNotice::Kind::Finished, QStringLiteral("Lifetime test finished"), QStringLiteral("done")});
    ASSERT_TRUE(TestSupport::waitFor([&] { return failed.size() == 2; }, 10s));
    EXPECT_EQ(notifier.pending(), 0);
}

TEST(Webhook, PostsTheNoticeAsJson) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    WebhookNotifier notifier;
    notifier.setUrl(server.url(QStringLiteral("/hooks/T000/B000/SECRETPART")));
    QSignalSpy delivered(&notifier, &WebhookNotifier::delivered_signal);
    StatusFeed feed(QStringLiteral("quarvel-cli"), true, false);
    feed.setWebhookNotifier(&notifier);
    feed.lifetimeStarting(QStringLiteral("Dev"), {1}, 1.0);
    feed.lifetimeEnded(RunNotice::Kind::Finished, QStringLiteral("the test reached its end."));
    ASSERT_TRUE(TestSupport::waitFor([&] { return delivered.size() == 1; }, 10s));
    ASSERT_EQ(server.received().size(), 1);
    const LoopbackHttpServer::Request& request = server.received()[0];
    EXPECT_TRUE(request.head.startsWith("POST /hooks/T000/B000/SECRETPART HTTP/1.1"))
        << request.head.toStdString();
    EXPECT_TRUE(request.head.toLower().contains("content-type: application/json"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body[QStringLiteral("text")].toString(),
              QStringLiteral("Lifetime test finished: Dev: the test reached its end."));
    EXPECT_EQ(body[QStringLiteral("event")].toString(), QStringLiteral("finished"));
    EXPECT_EQ(body[QStringLiteral("title")].toString(), QStringLiteral("Lifetime test finished"));
}

TEST(Webhook, AnAddressThatTakesNothingFailsWithoutShowingItsSecret) {
    const QUrl refusing = LoopbackHttpServer::refusingUrl();
    QUrl secret = refusing;
    secret.setPath(QStringLiteral("/hooks/SECRETPART"));
    secret.setQuery(QStringLiteral("key=SECRETKEY"));
    WebhookNotifier notifier;
    notifier.setUrl(secret);
    QSignalSpy failed(&notifier, &WebhookNotifier::failed_signal);
    notifier.notify(
        {RunNotice::Kind::Stopped, QStringLiteral("Lifetime test stopped"), QStringLiteral("signal")});
    // Handed over at once: the caller goes on while the post is on its way.
    EXPECT_EQ(notifier.pending(), 1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return failed.size() == 1; }, 20s));
    const QString error = failed.at(0).at(0).toString();
    EXPECT_FALSE(error.contains(QStringLiteral("SECRET"))) << error.toStdString();

    // A server that takes the connection and never answers: the post gives up at its time-out.
    LoopbackHttpServer silent;
    ASSERT_TRUE(silent.listen());
    silent.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    notifier.setUrl(silent.url(QStringLiteral("/hooks/SECRETPART")));
    notifier.setTimeout(1000);
    notifier.notify(
        {RunNotice::Kind::Stopped, QStringLiteral("Lifetime test stopped"), QStringLiteral("signal")});
    EXPECT_EQ(notifier.pending(), 1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return failed.size() == 2; }, 20s));
    EXPECT_FALSE(failed.at(1).at(0).toString().contains(QStringLiteral("SECRET")));
}

TEST(Webhook, AddressesAreShownMasked) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://hooks.example.org/services/T0/B0/XYZ", "https://hooks.example.org/…"},
        {"https://user:pass@chat.example.org:8443/hook?token=abc", "https://chat.example.org:8443/…"},
        {"http://127.0.0.1:9000/", "http://127.0.0.1:9000"},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
        {"not a url", "(not a web address)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebhookNotifier::masked(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.shown))
            << c.url;
}

} // namespace

#include "NotificationTest.moc"
