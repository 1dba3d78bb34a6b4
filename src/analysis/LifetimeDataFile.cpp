#include "analysis/LifetimeDataFile.h"

#include <algorithm>
#include <charconv>

#include <QFile>

#include "analysis/DataFileError.h"
#include "analysis/DataFileReader.h"
#include "common/Errors.h"
#include "util/DataFiles.h"
#include "util/DurableSync.h"
#include "util/FileFunctions.h"

namespace LifetimeDataFile {

namespace {

constexpr qint64 kTailChunk = 64 * 1024;

// The time of a line that is a whole row (its cells all numbers, as many as the header's).
std::optional<double> timeOfRow(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> cells = line.split(',');
    if (cells.size() != DataFiles::lifetimeDataHeader().size())
        return std::nullopt;
    double time = 0.0;
    for (int i = 0; i < cells.size(); ++i) {
        double value = 0.0;
        const char* begin = cells[i].constData();
        const char* end = begin + cells[i].size();
        const auto [at, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || at != end)
            return std::nullopt;
        if (i == 0)
            time = value;
    }
    return time;
}

// Offset just after the file's last line end, -1 when it holds none.
qint64 endOfLastLine(QFile& file) {
    qint64 end = file.size();
    while (end > 0) {
        const qint64 from = std::max<qint64>(0, end - kTailChunk);
        if (!file.seek(from))
            return -1;
        const QByteArray chunk = file.read(end - from);
        if (const int at = chunk.lastIndexOf('\n'); at >= 0)
            return from + at + 1;
        end = from;
    }
    return -1;
}

} // namespace

DataFile read(const QString& path) {
    DataFile file = DataFileReader::read(path);
    if (file.kind != DataKind::Lifetime)
        throw DataFileError(path, 1,
                            QStringLiteral("this is not a lifetime data file (its first line is the "
                                           "header of an I-V-L data file)."));
    return file;
}

int wholeRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 lines = 0;
    while (!file.atEnd())
        lines += file.read(kTailChunk).count('\n');
    return int(std::max<qint64>(0, lines - 1)); // without the header
}

std::optional<double> lastTime(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    file.seek(std::max<qint64>(0, size - kTailChunk));
    QList<QByteArray> lines = file.read(kTailChunk).split('\n');
    lines.removeLast(); // after the last line end: empty, or a line cut off
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (const std::optional<double> time = timeOfRow(*line))
            return time;
    return std::nullopt;
}

void cutToWholeRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw IOError(
            QStringLiteral("The data file %1 could not be opened: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    const qint64 whole = endOfLastLine(file);
    if (whole == size && size > 0)
        return;
    bool ok = file.resize(std::max<qint64>(whole, 0));
    if (ok && whole < 0) {
        const QByteArray header = FileFunctions::csvText(DataFiles::lifetimeDataHeader());
        ok = file.seek(0) && file.write(header) == header.size();
    }
    QString reason;
    if (!ok || !file.flush() || !DurableSync::syncFile(file, &reason))
        throw IOError(QStringLiteral("The data file %1 could not be cut back to its last whole row: %2")
                          .arg(path, reason.isEmpty() ? file.errorString() : reason));
}

} // namespace LifetimeDataFile
