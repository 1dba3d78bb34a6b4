// The status server on its own: the paths it serves and refuses, the access token, its bounds, and
// event streams that follow what the program publishes while stalled clients hang on.
#include <gtest/gtest.h>

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "status/StatusServer.h"
#include "status/StatusToken.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::dig;

StatusSnapshot lifetimeSnapshot(int cycles) {
    StatusSnapshot s;
    s.software = {QStringLiteral("Zelvan Quarvel"), QStringLiteral("1.0"), QStringLiteral("test")};
    StatusSnapshot::Lifetime life;
    life.state = QStringLiteral("running");
    life.device = QStringLiteral("Dev");
    life.cycles = cycles;
    for (int p : {1, 2}) {
        StatusSnapshot::Pixel pixel;
        pixel.pixel = p;
        pixel.luminance = 100.0 - cycles;
        life.pixels.append(pixel);
    }
    s.lifetime = life;
    return s;
}

class StatusServerTest : public ::testing::Test {
protected:
    void start(const QString& token = {}, const QString& address = QStringLiteral("127.0.0.1")) {
        server_.start(StatusServer::Options{address, 0, token});
        address_ = address.toStdString();
    }
    httplib::Client client() const {
        httplib::Client c(address_, server_.port());
        c.set_read_timeout(10, 0);
        return c;
    }
    int status(const std::string& method, const std::string& path,
               const httplib::Headers& headers = {}) const {
        httplib::Client c = client();
        httplib::Result r = method == "GET"      ? c.Get(path.c_str(), headers)
                            : method == "HEAD"   ? c.Head(path.c_str(), headers)
                            : method == "POST"   ? c.Post(path.c_str(), headers, "x", "text/plain")
                            : method == "PUT"    ? c.Put(path.c_str(), headers, "x", "text/plain")
                            : method == "DELETE" ? c.Delete(path.c_str(), headers)
                                                 : c.Options(path.c_str(), headers);
        return r ? r->status : -1;
    }

    StatusServer server_;
    std::string address_;
};

TEST_F(StatusServerTest, ServesOnlyItsPathsAndOnlyToRead) {
    start();
    server_.publish(lifetimeSnapshot(1));
    server_.publishPlot(StatusServer::Picture::Svg, "<svg/>");
    server_.publishPlot(StatusServer::Picture::Png, QByteArray("\x89PNG", 4));
    const struct {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"GET", "/", 200},           {"HEAD", "/", 200},
        {"GET", "/api/status", 200}, {"GET", "/api/status?x=1", 200},
        {"GET", "/plot.svg", 200},   {"GET", "/plot.png", 200},
        {"GET", "/index.html", 404}, {"GET", "/api/status/", 404},
        {"GET", "/api", 404},        {"GET", "/../etc/passwd", 404},
        {"GET", "/plot.pdf", 404},   {"POST", "/api/status", 405},
        {"PUT", "/", 405},           {"DELETE", "/events", 405},
        {"OPTIONS", "/", 405},       {"POST", "/stop", 404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status(c.method, c.path), c.status) << c.method << ' ' << c.path;

    httplib::Client c = client();
    const httplib::Result page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // One page with its style and script in it: nothing else to fetch, from here or elsewhere.
    EXPECT_NE(page->body.find("<table id=\"figures\">"), std::string::npos);
    EXPECT_NE(page->body.find("new EventSource(\"/events\""), std::string::npos);
    EXPECT_EQ(page->body.find("/*SCRIPT*/"), std::string::npos);
    EXPECT_EQ(page->body.find("http"), std::string::npos);
    const httplib::Result json = c.Get("/api/status");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->get_header_value("Content-Type"), "application/json");
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json->body)).object();
    EXPECT_EQ(doc[QStringLiteral("lifetime")][QStringLiteral("device")].toString(), QStringLiteral("Dev"));
}

TEST_F(StatusServerTest, APlotNotDrawnYetIsAskedForAndComesLater) {
    using Picture = StatusServer::Picture;
    start();
    EXPECT_FALSE(server_.takePlotWanted(Picture::Svg));
    EXPECT_FALSE(server_.plotWatched(Picture::Svg));
    EXPECT_EQ(status("GET", "/plot.svg"), 503);
    // Each picture is asked for on its own: the program draws only the one wanted.
    EXPECT_FALSE(server_.takePlotWanted(Picture::Png));
    EXPECT_FALSE(server_.plotWatched(Picture::Png));
    EXPECT_TRUE(server_.plotWatched(Picture::Svg));
    EXPECT_TRUE(server_.takePlotWanted(Picture::Svg));
    EXPECT_FALSE(server_.takePlotWanted(Picture::Svg));
    server_.publishPlot(Picture::Svg, "<svg>drawn</svg>");
    EXPECT_EQ(status("GET", "/plot.png"), 503);
    EXPECT_TRUE(server_.takePlotWanted(Picture::Png));
    httplib::Client c = client();
    const httplib::Result svg = c.Get("/plot.svg");
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->status, 200);
    EXPECT_EQ(svg->body, "<svg>drawn</svg>");
    EXPECT_EQ(svg->get_header_value("Content-Type"), "image/svg+xml");
}

TEST_F(StatusServerTest, WithATokenEveryRequestMustPresentIt) {
    const QString token = StatusToken::generate();
    start(token);
    const std::string t = token.toStdString();
    std::string wrong = t;
    wrong.back() = wrong.back() == 'A' ? 'B' : 'A';
    const struct {
        std::string path;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"/api/status", {}, 401},
        {"/", {}, 401},
        {"/events", {}, 401},
        {"/plot.png", {}, 401},
        {"/nowhere", {}, 401},
        {"/api/status?token=" + wrong, {}, 401},
        {"/api/status?token=", {}, 401},
        {"/api/status?token=" + t.substr(0, t.size() - 1), {}, 401},
        {"/api/status?token=" + t + "x", {}, 401},
        {"/api/status", {{"Authorization", "Bearer " + wrong}}, 401},
        {"/api/status", {{"Authorization", "Basic " + t}}, 401},
        {"/api/status", {{"Authorization", t}}, 401},
        {"/api/status?token=" + t, {}, 200},
        {"/api/status", {{"Authorization", "Bearer " + t}}, 200},
        {"/?token=" + t, {}, 200},
        {"/nowhere?token=" + t, {}, 404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status("GET", c.path, c.headers), c.status) << c.path;
    httplib::Client c = client();
    const httplib::Result refused = c.Get("/api/status");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->get_header_value("WWW-Authenticate").rfind("Bearer", 0), 0U);
    EXPECT_EQ(refused->body.find(t), std::string::npos);
}

TEST_F(StatusServerTest, AnyAddressButTheDefaultNeedsAToken) {
    // Refused before anything binds: no socket is opened on these addresses.
    for (const char* address : {"0.0.0.0", "127.0.0.2", "192.0.2.1"}) {
        EXPECT_FALSE(StatusServer::refusal({QString::fromLatin1(address), 8890, {}}).isEmpty()) << address;
        EXPECT_THROW(server_.start({QString::fromLatin1(address), 0, {}}), StatusServerError) << address;
    }
    for (const char* address : {"localhost", "::1", "not an address", ""})
        EXPECT_FALSE(
            StatusServer::refusal({QString::fromLatin1(address), 8890, QStringLiteral("t")}).isEmpty())
            << address;
    EXPECT_FALSE(StatusServer::refusal({QStringLiteral("127.0.0.1"), 70000, {}}).isEmpty());
    EXPECT_TRUE(StatusServer::refusal({QStringLiteral("127.0.0.1"), 8890, {}}).isEmpty());

    start(QStringLiteral("secret-token"), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(server_.url(), QStringLiteral("http://127.0.0.2:%1/").arg(server_.port()));
    EXPECT_EQ(status("GET", "/api/status"), 401);
    EXPECT_EQ(status("GET", "/api/status?token=secret-token"), 200);
}

TEST_F(StatusServerTest, APortInUseIsReportedWithWhatToDo) {
    start();
    StatusServer second;
    try {
        second.start({QStringLiteral("127.0.0.1"), server_.port(), {}});
        FAIL() << "a second server on the same port started";
    } catch (const StatusServerError& e) {
        EXPECT_NE(std::string(e.what()).find("Choose another address or port"), std::string::npos)
            << e.what();
    }
}

TEST_F(StatusServerTest, RequestsAreBoundedInSize) {
    start();
    httplib::Client c = client();
    // A body is refused unread, whether for its method or its size.
    const httplib::Result big = c.Post("/api/status", std::string(100000, 'x'), "text/plain");
    EXPECT_TRUE(!big || big->status == 405 || big->status == 413);
    const httplib::Result longPath = c.Get(("/api/status?q=" + std::string(20000, 'a')).c_str());
    ASSERT_TRUE(longPath);
    EXPECT_GE(longPath->status, 400);
    const httplib::Result header = c.Get("/api/status", {{"X-Big", std::string(20000, 'h')}});
    EXPECT_TRUE(!header || header->status >= 400);
}

// Reads server-sent events from a raw connection, one "event: NAME" block at a time.
class EventReader {
public:
    EventReader(const QString& address, int port, const QByteArray& path = "/events") {
        socket_.connectToHost(address, quint16(port));
        socket_.waitForConnected(5000);
        socket_.write("GET " + path + " HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n");
    }
    // The data of the next event of that name (skipping others); empty after the deadline.
    QByteArray next(const QByteArray& name) {
        QByteArray found;
        TestSupport::waitFor(
            [&] {
                buffer_ += socket_.readAll();
                for (;;) {
                    const int at = buffer_.indexOf("event: ");
                    if (at < 0)
                        return false;
                    const int end = buffer_.indexOf("\n\n", at);
                    if (end < 0)
                        return false;
                    const QByteArray block = buffer_.mid(at, end - at);
                    buffer_.remove(0, end + 2);
                    const int data = block.indexOf("\ndata: ");
                    if (block.mid(7, block.indexOf('\n') - 7) == name && data >= 0) {
                        found = block.mid(data + 7);
                        return true;
                    }
                }
            },
            10s);
        return found;
    }

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};

TEST_F(StatusServerTest, EventsFollowWhatIsPublished) {
    start();
    server_.publish(lifetimeSnapshot(1));
    EventReader reader(QStringLiteral("127.0.0.1"), server_.port());
    const auto cycles = [](const QByteArray& data) {
        return dig(QJsonDocument::fromJson(data).object(), {"lifetime", "cycles"}).toInt();
    };
    EXPECT_EQ(cycles(reader.next("status")), 1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return server_.streams() == 1; }));
    server_.publish(lifetimeSnapshot(2));
    EXPECT_EQ(cycles(reader.next("status")), 2);
    StatusSnapshot withMessage = lifetimeSnapshot(2);
    const StatusSnapshot::Message message{QDateTime::currentDateTime(), QStringLiteral("lifetime"),
                                          QStringLiteral("Pixel 2 is open"), true};
    withMessage.addMessage(message);
    server_.publishMessage(withMessage, message);
    const QJsonObject m = QJsonDocument::fromJson(reader.next("message")).object();
    EXPECT_EQ(m[QStringLiteral("text")].toString(), QStringLiteral("Pixel 2 is open"));
    EXPECT_TRUE(m[QStringLiteral("error")].toBool());
    EXPECT_EQ(m[QStringLiteral("tab")].toString(), QStringLiteral("lifetime"));
}

TEST_F(StatusServerTest, StalledClientsNeitherHoldUpPublishingNorShutOutOthers) {
    start();
    // Clients that connect and send nothing, more than the server has workers and queue places,
    // and event streams that never read a byte.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server_.port()));
        silent.push_back(std::move(s));
    }
    std::vector<std::unique_ptr<QTcpSocket>> deaf;
    for (int i = 0; i < 6; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server_.port()));
        s->setReadBufferSize(1);
        s->write("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
        deaf.push_back(std::move(s));
    }
    TestSupport::waitFor([] { return false; }, 200ms);
    // Large statuses, many times: the streams' socket buffers fill up. Publishing only hands the
    // snapshot over, so this loop ends whatever the clients do.
    StatusSnapshot big = lifetimeSnapshot(0);
    for (int i = 0; i < 200; ++i)
        big.addMessage({QDateTime::currentDateTime(), QStringLiteral("lifetime"),
                        QString(400, QLatin1Char('m')), false});
    for (int cycle = 1; cycle <= 2000; ++cycle) {
        big.lifetime->cycles = cycle;
        server_.publish(big);
    }
    // A client that asks properly is served once the silent ones time out, at the latest.
    httplib::Client c = client();
    c.set_connection_timeout(30, 0);
    c.set_read_timeout(30, 0);
    std::string body;
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            const httplib::Result r = c.Get("/api/status");
            if (r && r->status == 200)
                body = r->body;
            return !body.empty();
        },
        60s));
    EXPECT_EQ(dig(QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(), {"lifetime", "cycles"})
                  .toInt(),
              2000);
    EXPECT_LE(server_.streams(), 4);
    server_.stop(); // ends with the deaf streams still open
    EXPECT_FALSE(server_.isRunning());
}

TEST(StatusTokenTest, TokensAreRandomAndComparedWhole) {
    const QString a = StatusToken::generate();
    const QString b = StatusToken::generate();
    EXPECT_EQ(a.size(), 43);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QLatin1Char('+')) || a.contains(QLatin1Char('/')) ||
                 a.contains(QLatin1Char('=')));
    const struct {
        const char* presented;
        const char* expected;
        bool match;
    } cases[] = {{"abc", "abc", true},   {"abd", "abc", false}, {"ab", "abc", false},
                 {"abcd", "abc", false}, {"", "abc", false},    {"", "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(StatusToken::matches(c.presented, c.expected), c.match)
            << c.presented << " / " << c.expected;
}

} // namespace
