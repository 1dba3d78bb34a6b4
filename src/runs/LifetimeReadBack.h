#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "analysis/LifetimeDataFile.h"
#include "common/Errors.h"
#include "common/Records.h"

class FileWriter;

// A data file line that is not a row the run writes; its message is badRowText.
QUARVEL_ERROR_KIND(BadRowError, IOError);

// The rows of an interrupted lifetime test read back from its data files for the plot, a batch of
// cycles at a time: the k-th row of every file is cycle k. Only one batch is held at a time, so a
// test of millions of rows costs the memory of one batch here and the plot's bounded store there.
// No file stays open between batches.
class LifetimeReadBack {
public:
    // Cycles per batch for this many pixels: about 16000 rows, a few milliseconds of plotting.
    static int batchFor(int pixels);

    // The data files (made whole, headers checked) and their pixels, in the same order.
    LifetimeReadBack(const QStringList& files, const QList<int>& pixels);

    // The next cycles, at most `most`; empty once every row is read. Throws BadRowError
    // (badRowText) at a line that is not a row, IOError naming the file when one cannot be read.
    QList<CycleRecord> next(int most);
    bool atEnd() const;
    qint64 cyclesRead() const { return cycles_; }

    // Every cycle of the files, in order, to `each`, a batch at a time on the calling thread.
    // Throws as next() does.
    static void each(const QStringList& files, const QList<int>& pixels,
                     const std::function<void(const CycleRecord& cycle)>& each);

    // One data row (its line end cut off or not) back as a lifetime point record; none when it is
    // not a whole row of eight numbers.
    static std::optional<PointRecord> rowOf(QByteArray line);

    // Why a resume refuses a file with a line that is not a row: the file, the line's number and
    // what the user can do.
    static QString badRowText(const QString& path, qint64 line);

    // Reads every batch on the writer's thread and hands each to `batch` on the writer object's
    // thread, one after the other: the next batch is read only once the previous one is handed
    // over, so the window's event loop runs between batches and memory holds one batch. `batch`
    // returns false to stop early (a stop asked for during the read-back). `done` follows with an
    // empty problem, or the reason the files could not be read; `badRow` tells a line that is not a
    // row (badRowText) from a file that could not be read.
    using Batch = std::function<bool(const QList<CycleRecord>& cycles)>;
    using Done = std::function<void(const QString& problem, bool badRow)>;
    static void stream(FileWriter& writer, std::shared_ptr<LifetimeReadBack> reader, Batch batch, Done done);

private:
    struct File {
        QString path;
        int pixel = 0;
        LifetimeDataFile::Position at;
    };
    std::vector<File> files_;
    qint64 cycles_ = 0;
};
