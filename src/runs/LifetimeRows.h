#pragma once

#include <atomic>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "common/Records.h"

class MessageSink;

// The data files of one lifetime run and the rows they still owe. A file that refuses a row (a
// spreadsheet holding a lock on it, an on-access scanner, a network folder that blinks) keeps the
// row here, and every later one, in cycle order; as soon as the file takes rows again it gets them
// all, before any newer row. The other files are not held up. "Error saving data." is said once
// when a file's outage begins, not at every cycle, and a line of its own says when the late rows
// were written. At most `limit` rows are kept per file; reaching that is said once, and later rows
// of that file are lost (and counted) until it takes rows again.
//
// Used from one thread at a time (the writer's jobs); held() and lost() may be read from any.
class LifetimeRows {
public:
    // A week of rows at the shortest interval of several pixels (one minute), about a megabyte.
    static constexpr int DEFAULT_LIMIT = 10080;

    // The pixels and their data files, in the same order.
    LifetimeRows(const QList<int>& pixels, const QStringList& files, int limit = DEFAULT_LIMIT);

    // Each pixel's row of the cycle to its file, after the rows that file still owes. Returns the
    // rows written to each file by this call, in file order.
    QList<int> append(const CycleRecord& cycle, MessageSink& sink);
    // Offers the owed rows to their files again; returns the rows written as append() does.
    QList<int> retry(MessageSink& sink);
    // Gives up the rows still owed (their run is over and its files are left behind): each file's
    // count is reported in red and counted as lost.
    void abandon(MessageSink& sink);

    int held() const { return held_; }
    int lost() const { return lost_; }
    QStringList files() const;

private:
    struct File {
        QString path;
        QByteArray owed; // rows in CSV text form, oldest first
        int owedRows = 0;
        bool failing = false; // the last write was refused
        int dropped = 0;      // rows lost at the limit during this outage
    };

    // Writes what the file owes, then `row` (when not empty); what is refused is kept. Returns the
    // rows written.
    int write(File& file, const QByteArray& row, MessageSink& sink);
    void keep(File& file, const QByteArray& row, MessageSink& sink);

    std::vector<File> files_;
    QMap<int, int> index_; // pixel -> its file
    int limit_;
    std::atomic<int> held_{0};
    std::atomic<int> lost_{0};
};
