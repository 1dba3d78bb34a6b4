/*
 * Checks the text of a log record and then the logger's whole run: configure opens the file,
 * Logger objects write to it from several threads, and shutdown ends the logging before the file
 * is read back. The target is shared by all Logger objects, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "common/Logger.h"

TEST(Logger, RecordFormat) {
    EXPECT_EQ(Logger::formatRecord("2024-05-01 10:22:33,456", "quellith", Logger::Level::Info, "hello"),
              "2024-05-01 10:22:33,456 - quellith - INFO - hello");
    EXPECT_EQ(Logger::levelName(Logger::Level::Warning), "WARNING");
}

TEST(Logger, ThresholdTruncationAndWholeRecordsFromManyThreads) {
    const QString path = QDir::tempPath() + "/logger-test.log";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left over from an earlier run\n");
    }
    ASSERT_TRUE(Logger::configure(path));
    Logger log("unit");
    log.debug("not written");
    log.error("line one\nline two");
    std::vector<std::thread> threads;
    // Each thread repeats its own letter 100 times, so a record mixed with another thread's text
    // would show.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            Logger worker(QString("thread%1").arg(t));
            for (int i = 0; i < 200; ++i)
                worker.info(QString(100, QChar('a' + t)));
        });
    for (auto& th : threads)
        th.join();
    Logger::shutdown();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The debug record and the old content must be gone. The error spans two lines, and 4 threads
    // write 200 records each.
    ASSERT_EQ(lines.size(), 2 + 800);
    const QRegularExpression head(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - unit - ERROR - line one$)");
    EXPECT_TRUE(head.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "line two");
    // The backreference demands the captured letter 99 more times, 100 in all.
    const QRegularExpression record(R"(^[-0-9 :,]+ - thread(\d) - INFO - ([a-d])\2{99}$)");
    for (int i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(record.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST(Logger, UnwritableFileLeavesLoggingOff) {
    QString reason;
    EXPECT_FALSE(Logger::configure("/nonexistent-dir/x/y.log", Logger::Level::Info, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(Logger::active());
    Logger("unit").info("dropped, and no crash");
}
