// The log file: its place and name, the record layout, multi-line records, records from many
// threads, emptying at every start (in process and across two real starts of the program) and
// going on without a log when the file cannot be created.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "LogRecords.h"
#include "StderrCapture.h"
#include "TestSupport.h"
#include "common/Logger.h"
#include "gui/LogSetup.h"

namespace {

TEST(LogSetup, PathIsInTheTemporaryFolder) {
    EXPECT_EQ(QDir::fromNativeSeparators(LogSetup::logPath()), QDir::tempPath() + "/Zelvan Quarvel.log");
    EXPECT_FALSE(QDir::tempPath().isEmpty());
}

TEST(LogSetup, RecordsHaveTheirLayoutAndThreshold) {
    ASSERT_TRUE(LogSetup::configureLogging());
    const Logger a(QStringLiteral("models.IVLMeasurement"));
    const Logger b(QStringLiteral("gui.MainWindow"));
    a.debug(QStringLiteral("below the threshold"));
    a.info(QStringLiteral("sweep started"));
    b.warning(QStringLiteral("odd, but fine"));
    b.error(QStringLiteral("Traceback:\n  frame 1\n  frame 2\nIOError: gone"));

    QStringList stray;
    const auto records = readLogRecords(LogSetup::logPath(), &stray);
    EXPECT_TRUE(stray.isEmpty()) << stray.join('|').toStdString();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].name, "models.IVLMeasurement");
    EXPECT_EQ(records[0].level, "INFO");
    EXPECT_EQ(records[0].message, "sweep started");
    EXPECT_EQ(records[1].level, "WARNING");
    EXPECT_EQ(records[2].level, "ERROR");
    EXPECT_EQ(records[2].message, "Traceback:\n  frame 1\n  frame 2\nIOError: gone");
}

TEST(LogSetup, RecordsFromManyThreadsNeverInterleave) {
    ASSERT_TRUE(LogSetup::configureLogging());
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            const Logger logger(QStringLiteral("thread%1").arg(t));
            for (int i = 0; i < perThread; ++i)
                logger.info(QStringLiteral("record %1 line one\nrecord %1 line two").arg(i));
        });
    for (auto& w : writers)
        w.join();
    QStringList stray;
    const auto records = readLogRecords(LogSetup::logPath(), &stray);
    EXPECT_TRUE(stray.isEmpty());
    ASSERT_EQ(records.size(), threads * perThread);
    const QRegularExpression whole(QStringLiteral(R"(^record (\d+) line one\nrecord \1 line two$)"));
    for (const auto& r : records)
        EXPECT_TRUE(whole.match(r.message).hasMatch()) << r.message.toStdString();
}

TEST(LogSetup, EachConfigurationEmptiesTheFile) {
    ASSERT_TRUE(LogSetup::configureLogging());
    Logger(QStringLiteral("first")).info(QStringLiteral("first run"));
    ASSERT_TRUE(LogSetup::configureLogging());
    Logger(QStringLiteral("second")).info(QStringLiteral("second run"));
    const auto records = readLogRecords(LogSetup::logPath());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].name, "second");
}

TEST(LogSetup, UnwritableTemporaryFolderGivesWarningAndNoLog) {
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QDir::tempPath().toLocal8Bit() + "/no/such/folder");
    StderrCapture capture;
    const bool configured = LogSetup::configureLogging();
    const QString warning = QString::fromLocal8Bit(capture.text());
    const QString path = LogSetup::logPath();
    qputenv("TMPDIR", savedTmp);

    EXPECT_EQ(QDir::fromNativeSeparators(path),
              QString::fromLocal8Bit(savedTmp) + "/no/such/folder/Zelvan Quarvel.log");
    EXPECT_FALSE(configured);
    EXPECT_FALSE(Logger::active());
    EXPECT_TRUE(LogSetup::activeLogPath().isEmpty());
    EXPECT_TRUE(warning.startsWith("Warning: cannot create the log file " + path)) << warning.toStdString();
    // Records are dropped without harm.
    Logger(QStringLiteral("gui.main")).error(QStringLiteral("nowhere to go"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(LogSetup, EachStartKeepsThePreviousStartsLogBesideIt) {
    const QString path = LogSetup::logPath();
    const QString previous = LogSetup::previousLogPath(path);
    EXPECT_EQ(QDir::fromNativeSeparators(previous), QDir::tempPath() + "/Zelvan Quarvel.previous.log");
    QFile::remove(previous);
    ASSERT_TRUE(LogSetup::configureLogging());
    Logger(QStringLiteral("first")).info(QStringLiteral("first start"));
    ASSERT_TRUE(LogSetup::configureLogging());
    Logger(QStringLiteral("second")).info(QStringLiteral("second start"));
    ASSERT_TRUE(LogSetup::configureLogging());
    Logger(QStringLiteral("third")).info(QStringLiteral("third start"));

    // One generation: the last start's records beside the present ones, older ones gone.
    const auto current = readLogRecords(path);
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current[0].name, "third");
    const auto kept = readLogRecords(previous);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].name, "second");
}

// On a machine with several users the shared file can belong to someone else. A folder in its
// place stands in for that here (the tests run with every permission): the log goes to the
// user's own file, and the program says where records really go.
TEST(LogSetup, SharedFileThatCannotBeCreatedFallsBackToAPerUserFile) {
    const QString shared = LogSetup::logPath();
    QFile::remove(shared);
    QFile::remove(LogSetup::previousLogPath(shared));
    ASSERT_TRUE(QDir().mkdir(shared));
    StderrCapture capture;
    const bool configured = LogSetup::configureLogging();
    const QString warning = QString::fromLocal8Bit(capture.text());
    Logger(QStringLiteral("gui.main")).error(QStringLiteral("where did it go"));
    const QString active = LogSetup::activeLogPath();
    QDir().rmdir(shared);

    EXPECT_TRUE(configured);
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    const QString user = LogSetup::userLogPath();
    EXPECT_NE(user, shared);
    EXPECT_TRUE(QDir::fromNativeSeparators(user).startsWith(QDir::tempPath() + "/Zelvan Quarvel "));
    EXPECT_EQ(active, user);
    const auto records = readLogRecords(user);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].message, "where did it go");
}

// Another local user may plant a link under the log's name in the shared temporary folder, to have
// the program empty and overwrite a file of the user's: the link is never followed.
TEST(LogSetup, ALinkPlantedUnderTheLogsNameIsNotFollowed) {
    const QString shared = LogSetup::logPath();
    const QString victim = QDir::tempPath() + "/victim.txt";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
    }
    const QString nowhere = QDir::tempPath() + "/created-through-a-link.txt";
    for (const QString& target : {victim, nowhere}) {
        QFile::remove(shared);
        QFile::remove(LogSetup::previousLogPath(shared));
        if (!QFile::link(target, shared))
            GTEST_SKIP() << "no symbolic links here";
        ASSERT_TRUE(LogSetup::configureLogging());
        Logger(QStringLiteral("gui.main")).info(QStringLiteral("somewhere safe"));
        const QString active = QDir::fromNativeSeparators(LogSetup::activeLogPath());
        EXPECT_FALSE(QFileInfo(active).isSymLink()) << active.toStdString();
        const auto records = readLogRecords(active);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].message, "somewhere safe");
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "keep me\n");
        EXPECT_FALSE(QFile::exists(nowhere));
    }
}

// Two real starts of the program: the log holds only the second start's records.
TEST(LogSetup, SecondStartOfTheProgramEmptiesTheLog) {
    const QString program = TestSupport::binaryPath(QStringLiteral("src/gui/quarvel"));
    if (!QFile::exists(program))
        GTEST_SKIP() << "program not built";
    const QString path = LogSetup::logPath();
    QFile::remove(path);
    auto startAndWait = [&] {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, QStringList());
        EXPECT_TRUE(process->waitForStarted());
        // Up once its start record is there and the stale record is gone.
        EXPECT_TRUE(TestSupport::waitFor(
            [&] {
                bool started = false;
                for (const auto& r : readLogRecords(path)) {
                    if (r.name == "stale")
                        return false;
                    started = started || r.message.contains("starting");
                }
                return started;
            },
            std::chrono::seconds(30)));
        process->kill();
        process->waitForFinished();
    };
    startAndWait();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("2000-01-01 00:00:00,000 - stale - INFO - from the first start\n");
    }
    startAndWait();
    const auto records = readLogRecords(path);
    ASSERT_FALSE(records.isEmpty());
    for (const auto& r : records)
        EXPECT_NE(r.name, "stale");
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const LogRecord& r) { return r.message.contains("starting"); }),
              1);
}

} // namespace
