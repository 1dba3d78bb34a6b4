/*
 * Reads a test's data files back in step: next() takes up to `most` rows from each file at its
 * kept position and joins the k-th rows into one cycle keyed by pixel. each() repeats that on the
 * calling thread until the files end. stream() instead posts one read to the writer, hands the
 * batch over in the completion callback and then posts the next, stopping at the end, at a read
 * error or when the batch callback returns false.
 */
#include "runs/LifetimeReadBack.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "analysis/LifetimeDataFile.h"
#include "common/Errors.h"
#include "runs/FileWriter.h"

namespace {

// Carries the outcome of one read from the writer's task to its completion callback; a caught
// error travels as text.
struct Read {
    QList<CycleRecord> cycles;
    QString problem;
    bool bad_row = false;
    bool end = false;
};

} // namespace

int LifetimeReadBack::batchFor(int pixels) {
    // More pixels mean fewer cycles, down to 128: 8 pixels give 256, while 32 would give 64 and
    // get 128. The inner max keeps a count of 0 from dividing by zero.
    return std::max(128, 2048 / std::max(1, pixels));
}

LifetimeReadBack::LifetimeReadBack(const QStringList& files, const QList<int>& pixels) {
    for (int i = 0; i < files.size(); ++i) {
        File file;
        file.path = files.at(i);
        file.pixel = i < pixels.size() ? pixels.at(i) : 0;
        files_.push_back(file);
    }
}

bool LifetimeReadBack::atEnd() const {
    // Also true for an empty file list, so each() then reads nothing.
    return std::all_of(files_.begin(), files_.end(), [](const File& file) { return file.at.done; });
}

std::optional<PointRecord> LifetimeReadBack::rowOf(QByteArray line) {
    const std::optional<LifetimeDataFile::Row> row = LifetimeDataFile::parseRow(std::move(line));
    if (!row)
        return std::nullopt;
    PointRecord point;
    const QStringList& keys = LifetimeDataFile::keys();
    for (int i = 0; i < keys.size(); ++i)
        point.insert(keys[i], (*row)[std::size_t(i)]);
    return point;
}

QString LifetimeReadBack::badRowText(const QString& path, qint64 line) {
    return QStringLiteral("The data file %1, line %2 is not a row this program writes; correct or delete "
                          "that line (keep a copy of the file first).")
        .arg(QDir::toNativeSeparators(path))
        .arg(line);
}

QList<CycleRecord> LifetimeReadBack::next(int most) {
    QList<CycleRecord> cycles;
    const QStringList& keys = LifetimeDataFile::keys();
    for (File& file : files_) {
        int k = 0;
        const LifetimeDataFile::Read read =
            LifetimeDataFile::readRows(file.path, file.at, most, [&](const LifetimeDataFile::Row& row) {
                PointRecord point;
                for (int i = 0; i < keys.size(); ++i)
                    point.insert(keys[i], row[std::size_t(i)]);
                // A file with more rows than those before it adds the cycles it needs: after files
                // of 3 and 2 rows, the third cycle holds the first file's pixel alone.
                if (k >= cycles.size())
                    cycles.append(CycleRecord());
                cycles[k].insert(file.pixel, std::move(point));
                ++k;
            });
        // Found in the one pass that reads the rows back anyway: the resume is refused before the
        // instrument drives the device again.
        if (read.bad_line > 0)
            throw BadRowError(badRowText(file.path, read.bad_line));
    }
    cycles_ += cycles.size();
    return cycles;
}

void LifetimeReadBack::each(const QStringList& files, const QList<int>& pixels,
                            const std::function<void(const CycleRecord& cycle)>& each) {
    LifetimeReadBack reader(files, pixels);
    const int most = batchFor(int(files.size()));
    while (!reader.atEnd())
        for (const CycleRecord& cycle : reader.next(most))
            each(cycle);
}

void LifetimeReadBack::stream(FileWriter& writer, std::shared_ptr<LifetimeReadBack> reader, Batch batch,
                              Done done) {
    auto read = std::make_shared<Read>();
    const int most = batchFor(int(reader->files_.size()));
    writer.post(
        [reader, read, most](MessageSink&) {
            try {
                read->cycles = reader->next(most);
            } catch (const BadRowError& e) {
                // This handler stands first because the general one below would also take a bad
                // row and leave bad_row false.
                read->problem = QString::fromUtf8(e.what());
                read->bad_row = true;
            } catch (const QuarvelError& e) {
                read->problem = QString::fromUtf8(e.what());
            }
            read->end = reader->atEnd();
        },
        [&writer, reader, read, batch = std::move(batch), done = std::move(done)]() mutable {
            if (!read->problem.isEmpty()) {
                done(read->problem, read->bad_row);
                return;
            }
            const QList<CycleRecord> cycles = std::move(read->cycles);
            read.reset();
            if ((!cycles.isEmpty() && !batch(cycles)) || reader->atEnd()) {
                done(QString(), false);
                return;
            }
            // Posted only after the hand-over, so the reader is not used by two threads at once.
            stream(writer, std::move(reader), std::move(batch), std::move(done));
        });
}
