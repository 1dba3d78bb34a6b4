// The update check: reading version files in every encoding the publisher may use, and fetching
// them from a loopback HTTP server with every failure the network can produce.
#include <gtest/gtest.h>

#include <memory>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "gui/UpdateCheck.h"

namespace {

using Kind = UpdateOutcome::Kind;

QByteArray utf16le(const QString& text, bool bom) {
    QByteArray bytes = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray utf16be(const QString& text) {
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

// The running version the cases compare against: a fixed one of their own, so the cases keep their
// meaning whatever the program's version is.
const Version& current() {
    static const Version v = *Version::parse(QStringLiteral("3.0.3"));
    return v;
}

struct FileCase {
    const char* name;
    QByteArray body;
    Kind kind;
    const char* version; // the normalised text for Available and UpToDate
};

class VersionFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(VersionFileTest, GivesItsOutcome) {
    const FileCase c = GetParam();
    const UpdateOutcome outcome = VersionFile::compare(VersionFile::parse(c.body), current());
    EXPECT_EQ(outcome.kind, c.kind) << outcome.reason.toStdString();
    if (c.kind != Kind::Error) {
        EXPECT_EQ(outcome.version, QString::fromLatin1(c.version));
    } else {
        EXPECT_FALSE(outcome.reason.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionFileTest,
    ::testing::Values(FileCase{"Utf16LeBom", utf16le("v3.1.0", true), Kind::Available, "3.1.0"},
                      FileCase{"Utf16LeBomLineEnd", utf16le("v3.1.0\r\n", true), Kind::Available, "3.1.0"},
                      FileCase{"Utf16BeBom", utf16be("v3.1.0"), Kind::Available, "3.1.0"},
                      FileCase{"Utf16LeWithoutBom", utf16le("3.1.0", false), Kind::Available, "3.1.0"},
                      FileCase{"BetaIsNotOffered", "3.1.0-beta1", Kind::UpToDate, "3.1.0b1"},
                      FileCase{"ReleaseCandidateIsOffered", "3.1.0-rc1", Kind::Available, "3.1.0rc1"},
                      FileCase{"PartsCompareAsNumbersOddLength", "3.0.10\n", Kind::Available, "3.0.10"},
                      // Even byte count: the UTF-16 reading is no version, the UTF-8 one is.
                      FileCase{"PartsCompareAsNumbersEvenLength", "3.0.10", Kind::Available, "3.0.10"},
                      FileCase{"EvenLengthWithLineEnd", "3.1.0\n", Kind::Available, "3.1.0"},
                      FileCase{"Utf8ByteOrderMark",
                               "\xEF\xBB\xBF"
                               "3.1.0",
                               Kind::Available, "3.1.0"},
                      FileCase{"SameVersion", "3.0.3", Kind::UpToDate, "3.0.3"},
                      FileCase{"SameVersionLeadingV", "v3.0.3\r\n", Kind::UpToDate, "3.0.3"},
                      FileCase{"OlderVersion", "3.0.1\n", Kind::UpToDate, "3.0.1"},
                      FileCase{"VAtBothEndsAndSpace", "  v3.1.0v \t\n", Kind::Available, "3.1.0"},
                      FileCase{"LocalPartWithB", "3.1.0+build7", Kind::UpToDate, "3.1.0+build7"},
                      FileCase{"Empty", "", Kind::Error, ""},
                      FileCase{"OnlyWhiteSpace", " \n", Kind::Error, ""},
                      FileCase{"NotAVersion", "<html>Not here</html>", Kind::Error, ""},
                      FileCase{"BomOnly", QByteArray("\xFF\xFE", 2), Kind::Error, ""},
                      // A lone surrogate is no UTF-16, and 0xFF is no UTF-8.
                      FileCase{"NeitherEncoding", QByteArray("\xFF\xFE\x00\xD8\x33\x00", 6), Kind::Error, ""},
                      FileCase{"InvalidUtf8OddLength", QByteArray("3.1\xC0\xAF", 5), Kind::Error, ""}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(VersionFile, Utf16DecodingRejectsWhatIsNotUtf16) {
    EXPECT_FALSE(VersionFile::decodeUtf16("abc").has_value());                             // odd
    EXPECT_FALSE(VersionFile::decodeUtf16(QByteArray("\x00\xDC", 2)).has_value());         // low alone
    EXPECT_FALSE(VersionFile::decodeUtf16(QByteArray("\x00\xD8\x41\x00", 4)).has_value()); // high, then 'A'
    EXPECT_FALSE(VersionFile::decodeUtf16(QByteArray("\x00\xD8", 2)).has_value());         // high at the end
    const auto pair = VersionFile::decodeUtf16(QByteArray("\x3D\xD8\x00\xDE", 4));         // U+1F600
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->toUcs4(), QVector<uint>{0x1F600});
    EXPECT_EQ(VersionFile::decodeUtf16(QByteArray()), QString());
}

TEST(VersionFile, CleaningFollowsTheReadingRules) {
    EXPECT_EQ(VersionFile::clean(" \r\nvv3-1-0-rc1v\n"), "3.1.0.rc1");
    EXPECT_EQ(VersionFile::clean("V3.1.0"), "V3.1.0"); // only a lower-case "v" is stripped
    EXPECT_EQ(VersionFile::clean("vvv"), "");
}

// The fetch, against a server the test runs.
class UpdateFetchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Runs one check of url and returns its only outcome.
    UpdateOutcome run(const QUrl& url, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        QSignalSpy spy(&check, &UpdateCheck::finished);
        EXPECT_TRUE(check.start(url, current()));
        EXPECT_TRUE(check.isRunning());
        EXPECT_TRUE(TestSupport::waitFor([&] { return spy.count() > 0; }, deadline));
        // One outcome per check, and the check is free for the next one.
        TestSupport::waitFor([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_FALSE(check.isRunning());
        return spy.isEmpty() ? UpdateOutcome{} : spy.first().first().value<UpdateOutcome>();
    }

    LoopbackHttpServer server;
    UpdateCheck check;
};

struct ServedCase {
    const char* name;
    LoopbackHttpServer::Answer answer;
    Kind kind;
    const char* version;
};

class ServedTest : public UpdateFetchTest, public ::testing::WithParamInterface<ServedCase> {};

TEST_P(ServedTest, GivesItsOutcome) {
    const ServedCase c = GetParam();
    server.setAnswer(c.answer);
    const UpdateOutcome outcome = run(server.url());
    EXPECT_EQ(outcome.kind, c.kind) << outcome.reason.toStdString();
    if (c.kind == Kind::Available) {
        EXPECT_EQ(outcome.version, QString::fromLatin1(c.version));
    }
    EXPECT_EQ(server.requests(), 1);
}

using Answer = LoopbackHttpServer::Answer;
INSTANTIATE_TEST_SUITE_P(
    Table, ServedTest,
    ::testing::Values(
        ServedCase{"Utf16Bom", Answer{200, utf16le("v3.1.0\r\n", true)}, Kind::Available, "3.1.0"},
        ServedCase{"Beta", Answer{200, "3.1.0-beta1\n"}, Kind::UpToDate, ""},
        ServedCase{"ReleaseCandidate", Answer{200, "3.1.0-rc1"}, Kind::Available, "3.1.0rc1"},
        ServedCase{"EvenUtf8", Answer{200, "3.0.10"}, Kind::Available, "3.0.10"},
        ServedCase{"OddUtf8", Answer{200, "3.0.10\n"}, Kind::Available, "3.0.10"},
        ServedCase{"Own", Answer{200, "3.0.3\n"}, Kind::UpToDate, ""},
        ServedCase{"Older", Answer{200, "2.9.9"}, Kind::UpToDate, ""},
        ServedCase{"Empty", Answer{200, ""}, Kind::Error, ""},
        ServedCase{"NotAVersion", Answer{200, "version unknown\n"}, Kind::Error, ""},
        // An error page that happens to hold a version is still an error.
        ServedCase{"NotFound", Answer{404, "3.1.0"}, Kind::Error, ""},
        ServedCase{"ServerError", Answer{500, "3.1.0"}, Kind::Error, ""},
        // Announced as far larger than a version file.
        ServedCase{"LargeAnnounced", Answer{200, QByteArray(8 * 1024 * 1024, '3')}, Kind::Error, ""}),
    [](const ::testing::TestParamInfo<ServedCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateFetchTest, RefusedConnectionIsAnError) {
    const QUrl url = LoopbackHttpServer::refusingUrl();
    ASSERT_TRUE(url.isValid());
    const UpdateOutcome outcome = run(url);
    EXPECT_EQ(outcome.kind, Kind::Error);
    EXPECT_FALSE(outcome.reason.isEmpty());
}

// A body without a length that never ends: the download stops at the size bound, long before the
// server would stop by itself.
TEST_F(UpdateFetchTest, EndlessBodyIsCutShort) {
    server.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Endless});
    const UpdateOutcome outcome = run(server.url());
    EXPECT_EQ(outcome.kind, Kind::Error);
    EXPECT_TRUE(outcome.reason.contains("larger")) << outcome.reason.toStdString();
    // The server fills the loopback buffers until the abort reaches it, which under load can be tens of
    // megabytes; a download that did not stop would run to the server's own cap of 256 MB.
    EXPECT_LT(server.bodyBytesSent(), 128LL * 1024 * 1024);
}

// A server that never answers: the time limit ends the check, and the event loop keeps turning
// all the while (the window would keep repainting).
TEST_F(UpdateFetchTest, SilentServerEndsAtTheTimeLimitWhileEventsFlow) {
    server.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    EXPECT_EQ(check.timeLimit(), UpdateCheck::TIME_LIMIT);
    check.setTimeLimit(std::chrono::milliseconds(400));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QSignalSpy spy(&check, &UpdateCheck::finished);

    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(check.start(server.url(), current()));
    EXPECT_TRUE(spy.isEmpty()); // start returns before any outcome
    ASSERT_TRUE(TestSupport::waitFor([&] { return spy.count() > 0; }));
    EXPECT_GE(elapsed.elapsed(), 400);
    EXPECT_GE(ticks, 3); // a blocked thread would see at most one, after the wait
    const auto outcome = spy.first().first().value<UpdateOutcome>();
    EXPECT_EQ(outcome.kind, Kind::Error);
    EXPECT_TRUE(outcome.reason.contains("no answer")) << outcome.reason.toStdString();
    EXPECT_EQ(server.requests(), 1);
}

// The program's own limit, once, at its full length.
TEST_F(UpdateFetchTest, DefaultTimeLimitEndsASilentCheck) {
    server.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    QElapsedTimer elapsed;
    elapsed.start();
    const UpdateOutcome outcome = run(server.url(), UpdateCheck::TIME_LIMIT + std::chrono::seconds(20));
    EXPECT_EQ(outcome.kind, Kind::Error);
    EXPECT_GE(elapsed.elapsed(), UpdateCheck::TIME_LIMIT.count());
}

TEST_F(UpdateFetchTest, OneCheckAtATime) {
    server.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    check.setTimeLimit(std::chrono::milliseconds(300));
    QSignalSpy spy(&check, &UpdateCheck::finished);
    ASSERT_TRUE(check.start(server.url(), current()));
    EXPECT_FALSE(check.start(server.url(), current()));
    ASSERT_TRUE(TestSupport::waitFor([&] { return spy.count() > 0; }));
    TestSupport::waitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(server.requests(), 1);

    // Free again afterwards.
    server.setAnswer({200, "3.1.0"});
    const UpdateOutcome outcome = run(server.url());
    EXPECT_EQ(outcome.kind, Kind::Available);
}

// A check cut short by its owner's destruction reports nothing.
TEST_F(UpdateFetchTest, DestroyedWhileRunningReportsNothing) {
    server.setAnswer({200, {}, LoopbackHttpServer::Behaviour::Silent});
    auto owned = std::make_unique<UpdateCheck>();
    int outcomes = 0;
    QObject::connect(owned.get(), &UpdateCheck::finished, [&] { ++outcomes; });
    ASSERT_TRUE(owned->start(server.url(), current()));
    ASSERT_TRUE(TestSupport::waitFor([&] { return server.requests() == 1; }));
    owned.reset();
    TestSupport::waitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(outcomes, 0);
}

} // namespace
