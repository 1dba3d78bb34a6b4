#include "runs/LifetimeReadBack.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QFile>

#include "common/Errors.h"
#include "runs/FileWriter.h"

namespace {

std::optional<double> cellValue(const QByteArray& cell) {
    // The writer's forms of the non-finite values.
    if (cell == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (cell == "inf")
        return std::numeric_limits<double>::infinity();
    if (cell == "-inf")
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double value = cell.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

const QStringList& rowKeys() {
    static const QStringList keys = QStringList{QStringLiteral("time")} + Quantities::recordKeys();
    return keys;
}

struct Read {
    QList<CycleRecord> cycles;
    QString problem;
    bool end = false;
};

} // namespace

int LifetimeReadBack::batchFor(int pixels) {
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
    return std::all_of(files_.begin(), files_.end(), [](const File& file) { return file.done; });
}

std::optional<PointRecord> LifetimeReadBack::rowOf(QByteArray line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> cells = line.split(',');
    const QStringList& keys = rowKeys();
    if (cells.size() != keys.size())
        return std::nullopt;
    PointRecord point;
    for (int i = 0; i < keys.size(); ++i) {
        const std::optional<double> value = cellValue(cells[i]);
        if (!value)
            return std::nullopt;
        point.insert(keys[i], *value);
    }
    return point;
}

QList<CycleRecord> LifetimeReadBack::next(int most) {
    QList<CycleRecord> cycles;
    for (File& file : files_) {
        if (file.done)
            continue;
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly) || (file.offset >= 0 && !in.seek(file.offset)))
            throw IOError(QStringLiteral("The data file %1 could not be read: %2")
                              .arg(QDir::toNativeSeparators(file.path), in.errorString()));
        if (file.offset < 0)
            in.readLine(); // the header
        int k = 0;
        while (k < most) {
            const QByteArray line = in.readLine();
            if (!line.endsWith('\n')) {
                file.done = true; // the end, or a line cut off, which the resume has cut already
                break;
            }
            // A row the writer could not have written is passed over, as the analysis does.
            const std::optional<PointRecord> row = rowOf(line);
            if (!row)
                continue;
            if (k >= cycles.size())
                cycles.append(CycleRecord());
            cycles[k].insert(file.pixel, *row);
            ++k;
        }
        file.offset = in.pos();
        if (in.atEnd())
            file.done = true;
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
            } catch (const QuarvelError& e) {
                read->problem = QString::fromUtf8(e.what());
            }
            read->end = reader->atEnd();
        },
        [&writer, reader, read, batch = std::move(batch), done = std::move(done)]() mutable {
            if (!read->problem.isEmpty()) {
                done(read->problem);
                return;
            }
            const QList<CycleRecord> cycles = std::move(read->cycles);
            read.reset();
            if ((!cycles.isEmpty() && !batch(cycles)) || reader->atEnd()) {
                done(QString());
                return;
            }
            stream(writer, std::move(reader), std::move(batch), std::move(done));
        });
}
