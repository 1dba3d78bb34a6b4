// The window's watchers against quarvel-sim: its status server (on 127.0.0.1, a free port) shows a
// running sweep's state, pixel and point, serves the lifetime plot that the GUI thread draws when a
// client asks for it, and the end-of-run notices reach a webhook receiver on loopback.
#include <gtest/gtest.h>

#include <future>

#include <httplib.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSvgRenderer>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "WindowRunSupport.h"
#include "plots/LifetimePlot.h"
#include "presenters/RemoteStatusPresenter.h"
#include "status/StatusSettings.h"
#include "views/IVLView.h"
#include "views/LifetimeSettings.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::dig;

#define REQUIRE_WINDOW(w) ASSERT_TRUE((w).ok()) << (w).error.toStdString()

const QString kToken = QStringLiteral("window-status-test-token-7Hq2");

// The window's status server on 127.0.0.1 at a free port, with a token, and the webhook (when
// given) as the dialog's OK would set them. The page's address, empty when the server did not start.
QString serve(WindowOnSimulator& w, const QUrl& webhook = {}) {
    StatusSettings settings;
    settings.enabled = true;
    settings.address = QStringLiteral("127.0.0.1");
    settings.port = 0;
    settings.token = kToken;
    settings.desktop_notifications = false;
    settings.webhook_url = webhook.toString();
    RemoteStatusPresenter& remote = *w.window().remoteStatusPresenter();
    if (!remote.apply(settings).isEmpty())
        return {};
    return remote.pageAddress();
}

struct Answer {
    int status = 0;
    std::string type;
    QByteArray body;
};

// One GET from a thread of its own, the GUI thread handling its events meanwhile (it draws the
// plot that a request asks for).
Answer get(const QString& page, const char* path) {
    const QUrl url(page);
    auto answer = std::async(std::launch::async, [host = url.host().toStdString(), port = url.port(), path] {
        httplib::Client client(host, port);
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        const httplib::Result r = client.Get(path, {{"Authorization", "Bearer " + kToken.toStdString()}});
        if (!r)
            return Answer{};
        return Answer{r->status, r->get_header_value("Content-Type"),
                      QByteArray(r->body.data(), int(r->body.size()))};
    });
    TestSupport::waitFor([&] { return answer.wait_for(0s) == std::future_status::ready; }, 30s);
    return answer.wait_for(0s) == std::future_status::ready ? answer.get() : Answer{};
}

QJsonObject status(const QString& page) {
    const Answer a = get(page, "/api/status");
    return a.status == 200 ? QJsonDocument::fromJson(a.body).object() : QJsonObject();
}

TEST(WindowStatusServer, ShowsTheSweepsStatePixelAndPointAsItRuns) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    const QString page = serve(w);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(dig(status(page), {"characterisation", "state"}).toString(), "idle");

    // Pixels 3 and 5, 0 to 3 V by 0.1 V: 31 points each.
    w.setIvl({3, 5}, 0.0, 3.0, 0.1, false, false, "Swept");
    w.measure(w.ivl());
    QList<QJsonObject> seen;
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            const QJsonObject c = status(page)[QStringLiteral("characterisation")].toObject();
            if (c[QStringLiteral("state")] == "running" && c[QStringLiteral("point")].toInt() > 0)
                seen << c;
            return !seen.isEmpty() && seen.last()[QStringLiteral("pixel")].toInt() == 5;
        },
        120s))
        << QJsonDocument(status(page)).toJson().toStdString();
    for (const QJsonObject& c : seen) {
        EXPECT_EQ(c[QStringLiteral("device")].toString(), "Swept");
        EXPECT_EQ(c[QStringLiteral("points")].toInt(), 31);
        EXPECT_TRUE(c[QStringLiteral("pixel")].toInt() == 3 || c[QStringLiteral("pixel")].toInt() == 5);
        EXPECT_LE(c[QStringLiteral("point")].toInt(), 31);
    }
    EXPECT_EQ(seen.first()[QStringLiteral("pixel")].toInt(), 3);

    ASSERT_TRUE(w.waitIdle());
    const QJsonObject after = status(page);
    EXPECT_EQ(dig(after, {"characterisation", "state"}).toString(), "idle");
    EXPECT_EQ(dig(after, {"lifetime", "state"}).toString(), "idle");
    // The tab's messages, marked as its own.
    QStringList texts;
    for (const QJsonValue& m : after[QStringLiteral("messages")].toArray())
        if (m[QStringLiteral("tab")] == "characterisation")
            texts << m[QStringLiteral("text")].toString();
    EXPECT_TRUE(texts.contains("Measurement started")) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains("Measurement finished")) << texts.join('\n').toStdString();
}

TEST(WindowStatusServer, ServesTheLifetimePlotThatTheWindowDrawsWhenAsked) {
    WindowOnSimulator w;
    REQUIRE_WINDOW(w);
    const QString page = serve(w);
    ASSERT_FALSE(page.isEmpty());
    // The tab shown, as its user has it.
    w.window().mainView()->setCurrentWidget(&w.life());
    w.setLife({1, 2, 3}, 0.0, 3.0, false, "Plotted");
    w.measure(w.life());
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            return dig(status(page), {"lifetime", "cycles"}).toInt() >= 2;
        },
        60s));
    // Nothing is drawn before someone asks; the ask has the window draw it within a second or so.
    EXPECT_EQ(get(page, "/plot.png").status, 503);
    Answer png;
    ASSERT_TRUE(TestSupport::waitFor([&] { return (png = get(page, "/plot.png")).status == 200; }, 30s));
    EXPECT_EQ(png.type, "image/png");
    const QImage image = QImage::fromData(png.body, "PNG");
    ASSERT_FALSE(image.isNull());
    const QSize shown = w.life().life_plot->plot->size();
    EXPECT_EQ(image.size(), shown * w.life().life_plot->plot->devicePixelRatioF());
    // Not a blank picture: axes, labels and curves in several colours.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);

    // Each picture is drawn when it is asked for.
    Answer svg = get(page, "/plot.svg");
    EXPECT_EQ(svg.status, 503);
    ASSERT_TRUE(TestSupport::waitFor([&] { return (svg = get(page, "/plot.svg")).status == 200; }, 30s));
    EXPECT_EQ(svg.type, "image/svg+xml");
    QSvgRenderer renderer(svg.body);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox().size(), shown);
    // The axis labels are kept as text.
    EXPECT_TRUE(svg.body.contains("Current")) << svg.body.left(400).toStdString();

    // Watched, the plot is drawn again with the cycles that follow.
    const QByteArray first = png.body;
    ASSERT_TRUE(TestSupport::waitFor([&] { return get(page, "/plot.png").body != first; }, 60s));
    w.abort(w.life());
    ASSERT_TRUE(w.waitIdle());
}

// The webhook's documents so far.
QList<QJsonObject> posts(const LoopbackHttpServer& hook) {
    QList<QJsonObject> list;
    for (const LoopbackHttpServer::Request& r : hook.received())
        if (r.head.startsWith("POST /hook"))
            list << QJsonDocument::fromJson(r.body).object();
    return list;
}

QStringList events(const LoopbackHttpServer& hook) {
    QStringList list;
    for (const QJsonObject& p : posts(hook))
        list << p[QStringLiteral("event")].toString();
    return list;
}

struct NoticeCase {
    const char* name;
    QStringList simArgs;
    QList<int> pixels;
    QString stopAt;       // the "Stop each pixel at" choice
    bool abort;           // "Abort" once the test has run a few cycles
    QStringList expected; // the webhook's events, in order
    QString title;        // the title of the last one
};

class WindowNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(WindowNotices, ReachTheWebhookFromTheWindow) {
    const NoticeCase& c = GetParam();
    WindowOnSimulator w({SimulatorFixture::Mode::Tcp, false, c.simArgs});
    REQUIRE_WINDOW(w);
    LoopbackHttpServer hook;
    ASSERT_TRUE(hook.listen());
    const QString page = serve(w, hook.url(QStringLiteral("/hook/secret-part")));
    ASSERT_FALSE(page.isEmpty());
    w.setLife(c.pixels, 0.0, 3.0, false, "Noticed");
    w.life().life_settings->stop_at_box->setCurrentText(c.stopAt);
    w.measure(w.life());
    if (c.abort) {
        ASSERT_TRUE(TestSupport::waitFor(
            [&] {
                return dig(status(page), {"lifetime", "cycles"}).toInt() >= 4;
            },
            60s));
        w.abort(w.life());
    }
    ASSERT_TRUE(w.waitIdle());
    ASSERT_TRUE(TestSupport::waitFor([&] { return events(hook).size() >= c.expected.size(); }, 30s))
        << events(hook).join(", ").toStdString();
    EXPECT_EQ(events(hook), c.expected);
    const QList<QJsonObject> documents = posts(hook);
    for (const QJsonObject& d : documents) {
        EXPECT_EQ(d[QStringLiteral("software")].toString(), "Zelvan Quarvel");
        EXPECT_TRUE(d[QStringLiteral("message")].toString().startsWith("Noticed: "))
            << d[QStringLiteral("message")].toString().toStdString();
        EXPECT_EQ(d[QStringLiteral("text")].toString(),
                  d[QStringLiteral("title")].toString() + ": " + d[QStringLiteral("message")].toString());
    }
    EXPECT_EQ(documents.last()[QStringLiteral("title")].toString(), c.title);
    EXPECT_EQ(dig(status(page), {"lifetime", "state"}).toString(), "idle");
}

INSTANTIATE_TEST_SUITE_P(
    EndsOfRuns, WindowNotices,
    ::testing::Values(
        // One pixel ageing fast, stopped at LT95: the test has finished when its last pixel left.
        NoticeCase{"Finished",
                   {"--noise", "0", "--time-scale", "360000"},
                   {1},
                   "LT95",
                   false,
                   {"switched out", "finished"},
                   "Lifetime test finished"},
        NoticeCase{"Aborted", {"--noise", "0"}, {1, 2}, "Off", true, {"stopped"}, "Lifetime test stopped"},
        // Pixel 2 shorted: switched out by the rules, then the test goes on until "Abort".
        NoticeCase{"SwitchedOut",
                   {"--noise", "0", "--shorted", "2"},
                   {1, 2},
                   "Off",
                   true,
                   {"switched out", "stopped"},
                   "Lifetime test stopped"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

} // namespace
