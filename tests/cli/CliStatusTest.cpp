// quarvel-cli's status server against a lifetime test on the simulator: the address it prints
// (never the token), the document and events as cycles arrive, the token it asks for, the page in
// a real browser (headless chromium) updating as the next cycle comes while stalled clients hang
// on, a pixel that its rules switch out, and the webhook that hears of it and of the end; and a
// sweep's state, pixel and points as it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "LoopbackHttpServer.h"
#include "SimulatorFixture.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::dig;

// One GET on a fresh connection: the status code and the body.
struct Answer {
    // Stays 0 when the connection fails or the reply has no readable code, so a comparison with
    // 200, 401 or 404 simply fails.
    int status = 0;
    QByteArray body;
};
// Asks the server to close the connection after the reply, so the disconnect marks the end of the
// body and no Content-Length has to be parsed. The extra headers go in verbatim ahead of the blank
// line, so each must bring its own CRLF.
Answer get(const QString& host, int port, const QByteArray& target, const QByteArray& headers = {}) {
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET " + target + " HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\nConnection: close\r\n" +
                 headers + "\r\n");
    QByteArray all;
    // The result is ignored on purpose: a reply that never ends, such as an event stream, is cut
    // off after 10 s and judged by what has come so far.
    TestSupport::waitFor(
        [&] {
            all += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10s);
    // Bytes can arrive between the last read in the loop and the moment the socket is seen as
    // closed; this picks them up.
    all += socket.readAll();
    const int end = all.indexOf("\r\n\r\n");
    // In "HTTP/1.1 401 ..." nine characters precede the code, so mid(9, 3) gives "401"; text that
    // is no number gives 0. The body starts 4 bytes after the start of the blank line's CRLF CRLF,
    // and is empty if the headers never ended.
    return {all.mid(9, 3).toInt(), end < 0 ? QByteArray() : all.mid(end + 4)};
}

// The order of pixel_list matters to the test below: pixels 1, 4 and 12 are expected at indices 0,
// 1 and 2 of the status document. The one placeholder is the directory for the saved data.
QString profileText(const QString& data) {
    return QStringLiteral("[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 0\r\nosr = 0\r\n\r\n"
                          "[LIFETIME]\r\nduration = 1.0\r\ninterval = 1.0\r\nhold_v = 3.0\r\n"
                          "left_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n"
                          "[DEVICE]\r\npixel_list = [1, 4, 12]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
                          "[SAVE]\r\nauto_save = 1\r\ndirectory = %1\r\ndevice = Watched\r\n\r\n")
        .arg(data);
}

TEST(CliStatus, ALifetimeTestWatchedThroughItsStatusServer) {
    const QString cli = TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli"));
    SimulatorFixture sim;
    // Ten simulated hours a minute: the pixels lose light between the test's cycles.
    ASSERT_TRUE(
        sim.start(QStringList{QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--riser"),
                              QStringLiteral("70"), QStringLiteral("--time-scale"), QStringLiteral("36000"),
                              QStringLiteral("--shorted"), QStringLiteral("4")}))
        << sim.lastError().toStdString();
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    const QString profile = dir.filePath(QStringLiteral("life.ini"));
    {
        QFile f(profile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(profileText(data).toUtf8());
    }
    // Holds only letters, digits and hyphens, so it can stand unescaped in a query string and in a
    // header. The process id makes a chance match in the program's output unlikely.
    const QByteArray token = "t0k3n-" + QByteArray::number(qint64(getpid())) + "-Zq9";
    const QString tokenFile = dir.filePath(QStringLiteral("token"));
    {
        QFile f(tokenFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file ends in a newline but the requests send the token without it, so the program
        // has to drop the line ending when it reads the file.
        f.write(token + "\n");
    }
    LoopbackHttpServer webhook;
    ASSERT_TRUE(webhook.listen());
    {
        // Must be written before the program starts, since that is where it finds the webhook. The
        // inner scope matters: destroying the QSettings flushes the value to disk. The last part
        // of the path is a marker which the end of the test looks for in the output.
        QSettings store(QStringLiteral("Zelvan"), QStringLiteral("Quarvel"));
        store.setValue(QStringLiteral("RemoteStatus/webhook_url"),
                       webhook.url(QStringLiteral("/hook/SECRET")).toString());
    }

    // Declared after the simulator, the directory and the webhook, so it is destroyed before them:
    // when an ASSERT leaves the test early, QProcess kills the program while the things it uses
    // still exist.
    QProcess process;
    QByteArray out;
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { out += process.readAllStandardOutput(); });
    // Standard error joins the same buffer, so the search for the token at the end covers both
    // streams.
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { out += process.readAllStandardError(); });
    // Port 0 lets the system pick a free port, so parallel runs don't collide; the real number is
    // read from the printed line.
    process.start(cli, {QStringLiteral("lifetime"), QStringLiteral("--profile"), profile,
                        QStringLiteral("--address"), sim.address(), QStringLiteral("--status-port"),
                        QStringLiteral("0"), QStringLiteral("--status-token-file"), tokenFile});
    const QRegularExpression line(
        QStringLiteral("Status page: http://127\\.0\\.0\\.1:(\\d+)/ \\(with the access token\\)"));
    QRegularExpressionMatch match;
    // The predicate assigns the match as it tests it, so the captured port is still there after
    // the wait.
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return (match = line.match(QString::fromUtf8(out))).hasMatch(); }, 30s))
        << out.toStdString();
    const int port = match.captured(1).toInt();
    const QString host = QStringLiteral("127.0.0.1");
    // The second way to hand over the token, for a browser's address bar, which can't set a
    // header. The test uses both ways.
    const QByteArray withToken = "?token=" + token;

    EXPECT_EQ(get(host, port, "/api/status").status, 401);
    EXPECT_EQ(get(host, port, "/events").status, 401);
    EXPECT_EQ(get(host, port, "/api/status", "Authorization: Bearer wrong\r\n").status, 401);
    // With the right token an unknown path gives 404 instead of 401, which shows that the token
    // was accepted.
    EXPECT_EQ(get(host, port, "/settings" + withToken).status, 404);

    // The first cycle: every pixel with its point and its (empty) figures.
    QJsonObject status;
    // Each poll overwrites the status, so the checks below all look at one snapshot, the first
    // with a finished cycle.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            const Answer a = get(host, port, "/api/status", "Authorization: Bearer " + token + "\r\n");
            status = QJsonDocument::fromJson(a.body).object();
            return a.status == 200 && dig(status, {"lifetime", "cycles"}).toInt() >= 1;
        },
        60s))
        << out.toStdString();
    EXPECT_EQ(dig(status, {"software", "program"}).toString(), QStringLiteral("quarvel-cli"));
    EXPECT_FALSE(status.contains(QStringLiteral("characterisation")));
    EXPECT_EQ(dig(status, {"lifetime", "state"}).toString(), QStringLiteral("running"));
    EXPECT_EQ(dig(status, {"lifetime", "device"}).toString(), QStringLiteral("Watched"));
    EXPECT_GT(dig(status, {"lifetime", "time_left_h"}).toDouble(), 0.9);
    const QJsonArray pixels = dig(status, {"lifetime", "pixels"}).toArray();
    // Fatal, because the loop below indexes three entries.
    ASSERT_EQ(pixels.size(), 3);
    const int numbers[] = {1, 4, 12};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject p = pixels[i].toObject();
        EXPECT_EQ(p[QStringLiteral("pixel")].toInt(), numbers[i]);
        // QJsonObject returns its keys sorted, so the expected list has to be in that order too.
        EXPECT_EQ(p[QStringLiteral("lt")].toObject().keys(),
                  (QStringList{QStringLiteral("50"), QStringLiteral("70"), QStringLiteral("80"),
                               QStringLiteral("90"), QStringLiteral("95")}));
        if (numbers[i] == 4)
            continue; // shorted: its rules decide about it at the next cycle
        EXPECT_EQ(p[QStringLiteral("state")].toString(), QStringLiteral("measuring"));
        EXPECT_NEAR(p[QStringLiteral("voltage")].toDouble(), 3.0, 0.01);
        EXPECT_GT(p[QStringLiteral("current")].toDouble(), 0.0);
        EXPECT_GT(p[QStringLiteral("luminance")].toDouble(), 0.0);
        // The first point is its own reference, and a value divided by itself is exactly 1, so no
        // tolerance is needed.
        EXPECT_DOUBLE_EQ(p[QStringLiteral("l_over_l0")].toDouble(), 1.0);
        EXPECT_GE(p[QStringLiteral("time_s")].toDouble(), 0.0);
    }
    const QJsonArray messages = status[QStringLiteral("messages")].toArray();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0][QStringLiteral("text")].toString(), QStringLiteral("Measurement started"));

    // Clients that stall: connected and silent, and event streams that read nothing. (A flood of
    // them, beyond the server's bounds, is the server test's.)
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    // Of the six, numbers 0 and 3 ask for the event stream; the other four connect and send
    // nothing.
    for (int i = 0; i < 6; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(host, quint16(port));
        if (i % 3 == 0) {
            // Qt then holds at most one unread byte, so further events pile up in the system's
            // buffers and finally at the server. The write below is queued until the connection
            // stands.
            s->setReadBufferSize(1);
            s->write("GET /events" + withToken + " HTTP/1.1\r\nHost: x\r\n\r\n");
        }
        // Kept until the test ends, so the browser run, the later requests and the shutdown all
        // happen with these clients around.
        stalled.push_back(std::move(s));
    }

    // The page in a real browser: every pixel's row, then the next cycle without a reload.
    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    const QString shot = qEnvironmentVariable("QUARVEL_STATUS_SCREENSHOT");
    // The script's deadline of 150 s lies below the 200 s wait that follows, so it can report its
    // own error before the test gives up.
    QStringList args{
        TestSupport::sourcePath(QStringLiteral("tests/status/browser_page.py")),
        QStringLiteral("--chromium"),
        QStringLiteral(QUARVEL_CHROMIUM),
        QStringLiteral("--url"),
        QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(port).arg(QString::fromLatin1(token)),
        QStringLiteral("--rows"),
        QStringLiteral("3"),
        QStringLiteral("--deadline"),
        QStringLiteral("150")};
    if (!shot.isEmpty())
        args << QStringLiteral("--screenshot") << shot;
    browser.start(QStringLiteral(QUARVEL_PYTHON), args);
    // A script that couldn't be started also counts as not running; its report is then empty and
    // the checks on the rows and the later state fail.
    ASSERT_TRUE(TestSupport::waitFor([&] { return browser.state() == QProcess::NotRunning; }, 200s));
    const QByteArray report = browser.readAll();
    // Only the last line is taken as JSON, since the merged channels may put other output before
    // it. Without trimmed() the final newline would leave an empty last item.
    const QJsonObject seen = QJsonDocument::fromJson(report.trimmed().split('\n').last()).object();
    ASSERT_FALSE(seen.contains(QStringLiteral("error"))) << report.toStdString();
    EXPECT_EQ(seen[QStringLiteral("rows")].toArray(),
              (QJsonArray{QStringLiteral("pixel-1"), QStringLiteral("pixel-4"), QStringLiteral("pixel-12")}));
    ASSERT_TRUE(seen[QStringLiteral("later")].isObject()) << report.toStdString();
    // Two states of the same page: the cycle count has to grow between them.
    EXPECT_GT(dig(seen, {"later", "cycles"}).toInt(), dig(seen, {"first", "cycles"}).toInt());
    EXPECT_GE(dig(seen, {"later", "updates"}).toInt(), 2);
    EXPECT_TRUE(dig(seen, {"later", "text"}).toString().contains(QStringLiteral("Pixel 12")));

    // The shorted pixel is switched out by its rules, and the webhook hears of it.
    QJsonObject shorted;
    // The "1" is an index into the array, not a pixel number: it is the second entry, pixel 4.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            shorted = dig(QJsonDocument::fromJson(get(host, port, "/api/status" + withToken).body).object(),
                          {"lifetime", "pixels", "1"})
                          .toObject();
            return shorted[QStringLiteral("state")].toString() == QLatin1String("switched out");
        },
        120s))
        << out.toStdString();
    EXPECT_EQ(shorted[QStringLiteral("reason")].toString(), QStringLiteral("shorted"));
    const QJsonArray said =
        dig(QJsonDocument::fromJson(get(host, port, "/api/status" + withToken).body).object(), {"messages"})
            .toArray();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const QJsonValue& m) {
        return m[QStringLiteral("error")].toBool() && m[QStringLiteral("text")].toString().startsWith(
                                                          QStringLiteral("Pixel 4 switched out: shorted"));
    }));
    // Exactly one: the start of the run and its ordinary cycles send nothing to the webhook.
    ASSERT_TRUE(TestSupport::waitFor([&] { return webhook.received().size() == 1; }, 30s));
    EXPECT_EQ(dig(QJsonDocument::fromJson(webhook.received()[0].body).object(), {"event"}).toString(),
              QStringLiteral("switched out"));

    // The second cycle has aged the pixels, and the plot is there as the window draws it.
    const Answer later = get(host, port, "/api/status" + withToken);
    // The simulator runs with its noise at 0, so a ratio below 1 comes from ageing and not from
    // scatter.
    EXPECT_LT(dig(QJsonDocument::fromJson(later.body).object(), {"lifetime", "pixels", "0", "l_over_l0"})
                  .toDouble(),
              1.0);
    Answer svg;
    // Polled, as the plot may not be ready at once; the assignment keeps the reply that finally
    // gave 200.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return (svg = get(host, port, "/plot.svg" + withToken)).status == 200; }, 10s));
    EXPECT_TRUE(svg.body.contains("<svg")) << svg.body.left(200).toStdString();
    // The label has to be in the SVG as text, not drawn as outlines.
    EXPECT_TRUE(svg.body.contains("Pixel 12"));

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(TestSupport::waitFor([&] { return process.state() == QProcess::NotRunning; }, 60s));
    // 128 plus 15, the number of SIGTERM: the program catches the signal, winds up and returns
    // this code itself.
    EXPECT_EQ(process.exitCode(), 143) << out.toStdString();
    // The end is announced to the webhook; its address and the token are never printed.
    ASSERT_EQ(webhook.received().size(), 2) << out.toStdString();
    // Deliveries are kept in order of arrival, so index 1 is the last. The count above is checked
    // without a wait, because the program has to deliver this event before it exits.
    EXPECT_EQ(dig(QJsonDocument::fromJson(webhook.received()[1].body).object(), {"event"}).toString(),
              QStringLiteral("stopped"));
    EXPECT_FALSE(out.contains(token));
    EXPECT_FALSE(out.contains("SECRET"));
}

// Runs without a token file, so the requests carry no token. Unlike the lifetime test nothing
// stops the program: the sweep ends by itself and the test collects snapshots until then.
TEST(CliStatus, ASweepShowsItsStatePixelAndPointsThroughItsStatusServer) {
    const QString cli = TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli"));
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start(QStringList{QStringLiteral("--riser"), QStringLiteral("70")}))
        << sim.lastError().toStdString();
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("ivl.ini"));
    {
        QFile f(profile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Pixels 2 and 7, 0 to 3 V by 0.1 V and back: 61 points each.
        f.write(QStringLiteral("[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 0\r\nosr = 0\r\n\r\n"
                               "[IVL]\r\nmeas_light = 1\r\nstart_v = 0.0\r\nend_v = 3.0\r\ninc_v = 0.1\r\n"
                               "settle_time = 0.0\r\nhysteresis = 1\r\n\r\n"
                               "[DEVICE]\r\npixel_list = [2, 7]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
                               "[SAVE]\r\nauto_save = 1\r\ndirectory = %1\r\ndevice = Swept\r\n\r\n")
                    .arg(dir.path())
                    .toUtf8());
    }
    QProcess process;
    QByteArray out;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, [&] { out += process.readAll(); });
    process.start(cli,
                  {QStringLiteral("ivl"), QStringLiteral("--profile"), profile, QStringLiteral("--address"),
                   sim.address(), QStringLiteral("--status-port"), QStringLiteral("0")});
    const QRegularExpression line(QStringLiteral("Status page: http://127\\.0\\.0\\.1:(\\d+)/"));
    QRegularExpressionMatch match;
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return (match = line.match(QString::fromUtf8(out))).hasMatch(); }, 30s))
        << out.toStdString();
    const int port = match.captured(1).toInt();
    QList<QJsonObject> seen;
    // Stops at the first snapshot of pixel 7, or when the program exits, so a sweep that fails
    // early doesn't cost the full 120 s. The result is ignored because the checks below tell the
    // two endings apart.
    TestSupport::waitFor(
        [&] {
            const Answer a = get(QStringLiteral("127.0.0.1"), port, "/api/status");
            const QJsonObject status = QJsonDocument::fromJson(a.body).object();
            // Snapshots from before the first point are left out, so every one that is kept can be
            // held to the same checks.
            if (a.status == 200 && dig(status, {"characterisation", "point"}).toInt() > 0)
                seen << status;
            return process.state() == QProcess::NotRunning ||
                   (!seen.isEmpty() && dig(seen.last(), {"characterisation", "pixel"}).toInt() == 7);
        },
        120s);
    ASSERT_FALSE(seen.isEmpty()) << out.toStdString();
    EXPECT_FALSE(seen.first().contains(QStringLiteral("lifetime")));
    // Polling has to begin while the first pixel is still being swept, so the page must be up by
    // then.
    EXPECT_EQ(dig(seen.first(), {"characterisation", "pixel"}).toInt(), 2);
    EXPECT_EQ(dig(seen.last(), {"characterisation", "pixel"}).toInt(), 7) << out.toStdString();
    for (const QJsonObject& status : seen) {
        const QJsonObject c = status[QStringLiteral("characterisation")].toObject();
        EXPECT_EQ(c[QStringLiteral("state")].toString(), QStringLiteral("running"));
        EXPECT_EQ(c[QStringLiteral("device")].toString(), QStringLiteral("Swept"));
        // The total is that of one pixel, 61, not the 122 of both. As the last snapshot belongs to
        // pixel 7, the limit on the point below also shows that counting starts afresh with each
        // pixel.
        EXPECT_EQ(c[QStringLiteral("points")].toInt(), 61);
        EXPECT_LE(c[QStringLiteral("point")].toInt(), 61);
    }
    // No signal is sent here, so the exit code of 0 means that the sweep finished and the status
    // server didn't keep the program alive.
    ASSERT_TRUE(TestSupport::waitFor([&] { return process.state() == QProcess::NotRunning; }, 120s));
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
}

} // namespace
