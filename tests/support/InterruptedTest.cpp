/*
 * Leaves on disk what an interrupted lifetime run would: data files with rows in them and a
 * journal that was begun but never ended. cutOff writes the rows first and then reports the same
 * count to the journal, so the two agree. leavePointer works on the record path that cutOff
 * returns.
 */
#include "InterruptedTest.h"

#include <memory>

#include <QDateTime>
#include <QFile>
#include <QVector>
#include <gtest/gtest.h>

#include "runs/LifetimeJournal.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "runs/RunRecord.h"
#include "runs/SaveFlow.h"

namespace InterruptedTest {

namespace {

struct Lines : MessageSink {
    void message(const QString& text) override { lines << text; }
    void failure(const QString& text) override { lines << "red: " + text; }
    QStringList lines;
};

} // namespace

Made cutOff(const SettingsDict& settings, int rows, std::chrono::seconds ago) {
    Made made;
    Lines sink;
    bool ok = false;
    QString settingsFile;
    made.files = SaveFlow::createLifetimeFiles(settings, sink, &ok, &settingsFile);
    EXPECT_TRUE(ok) << sink.lines.join('\n').toStdString();
    QByteArray text;
    // The first column starts one step in, not at 0: three rows begin with 0.002, 0.004 and 0.006.
    for (int r = 0; r < rows; ++r)
        text += QByteArray::number((r + 1) * 0.002) + ",3,0.0001,12.5,100,400,10,9\r\n";
    for (const QString& file : made.files) {
        QFile f(file);
        // Append keeps what is already in the file and adds the rows after it.
        EXPECT_TRUE(f.open(QIODevice::Append)) << file.toStdString();
        f.write(text);
    }
    std::unique_ptr<LifetimeJournal> journal = LifetimeJournal::begin(
        RunRecord::begin(RunRecord::Kind::Lifetime, "quarvel", settings), settingsFile, made.files, sink);
    journal->fixTimeOrigin(QDateTime::currentDateTime().addSecs(-ago.count()), sink);
    // The journal gets one count per data file: two files with 5 rows give {5, 5}.
    journal->rowsWritten(QVector<int>(made.files.size(), rows).toList());
    made.record = journal->path(); // dropped without its end: the record stays "running"
    return made;
}

void leavePointer(const QString& record) {
    QString reason;
    const std::unique_ptr<RunPointer> pointer = RunPointer::claim(RunRecord::read(record), record, &reason);
    EXPECT_NE(pointer, nullptr) << reason.toStdString();
    // Its destruction lets go of the lock and keeps the pointer.
}

} // namespace InterruptedTest
