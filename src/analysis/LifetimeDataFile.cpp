/*
 * Reads, counts and repairs the rows of a lifetime data file. A line end is what makes a row
 * whole: the streaming read stops before a last line without one, and the repair cuts it off.
 * parseRow() and readCells() decide whether a line is a row, while readRows() carries its place
 * between calls in a Position, so a large file can be taken in portions. Failures of the streaming
 * read and the repair throw, whereas counting and the last time give 0 or none when the file
 * cannot be opened.
 */
#include "analysis/LifetimeDataFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include <QDir>
#include <QFile>

#include "common/Errors.h"
#include "common/Records.h"
#include "util/DataFiles.h"
#include "util/DurableSync.h"
#include "util/FileFunctions.h"

namespace LifetimeDataFile {

namespace {

constexpr qint64 kTailChunk = 64 * 1024;

// One cell [begin, end) as a number. from_chars reads the writer's "nan", "inf" and "-inf" too.
bool cellValue(const char* begin, const char* end, double& value) {
    // The whole cell must be used up: an empty cell, a trailing space or a value outside the range
    // of double is refused.
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end;
}

// Offset just after the file's last line end, -1 when it holds none.
qint64 endOfLastLine(QFile& file) {
    qint64 end = file.size();
    while (end > 0) {
        // Searches backwards so that a long file is not read whole: at 100,000 bytes the first
        // chunk begins at 34,464.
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

const QStringList& keys() {
    static const QStringList all = QStringList{QStringLiteral("time")} + Quantities::recordKeys();
    return all;
}

bool readCells(const char* begin, const char* end, double* const* out, int count, qsizetype row) {
    const char* p = begin;
    for (int c = 0; c < count; ++c) {
        // The last cell runs to the end of the line, so a surplus cell makes it unreadable: with
        // count 2, "1,2,3" leaves "2,3" and fails. Cells before a failure are already written to
        // out.
        const char* comma =
            c + 1 < count ? static_cast<const char*>(std::memchr(p, ',', std::size_t(end - p))) : nullptr;
        if (c + 1 < count && !comma)
            return false;
        const char* cellEnd = comma ? comma : end;
        double value = 0.0;
        if (!cellValue(p, cellEnd, value))
            return false;
        out[c][row] = value;
        p = cellEnd + 1;
    }
    return true;
}

std::optional<Row> parseRow(QByteArray line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    Row row{};
    std::array<double*, kCells> out{};
    // Each column is a single double of the row, so readCells() fills it with row index 0.
    for (int c = 0; c < kCells; ++c)
        out[std::size_t(c)] = &row[std::size_t(c)];
    if (!readCells(line.constData(), line.constData() + line.size(), out.data(), kCells, 0))
        return std::nullopt;
    return row;
}

Read readRows(const QString& path, Position& at, int most, const std::function<void(const Row& row)>& row) {
    Read read;
    if (at.done)
        return read;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || (at.offset >= 0 && !in.seek(at.offset)))
        throw IOError(QStringLiteral("The data file %1 could not be read: %2")
                          .arg(QDir::toNativeSeparators(path), in.errorString()));
    if (at.offset < 0)
        in.readLine(); // the header, line 1
    while (read.rows < most) {
        const qint64 start = in.pos();
        const QByteArray line = in.readLine();
        if (!line.endsWith('\n')) {
            at.done = true; // the end, or a line cut off mid-write
            break;
        }
        const std::optional<Row> parsed = parseRow(line);
        if (!parsed) {
            // The position stays before the bad line, so another call from it reports the same
            // line again. The line after the header is number 2.
            read.bad_line = at.line + 1;
            at.offset = start;
            return read;
        }
        ++at.line;
        row(*parsed);
        ++read.rows;
    }
    at.offset = in.pos();
    // Saves a further call when the last whole row was also the last one asked for.
    if (in.atEnd())
        at.done = true;
    return read;
}

int countRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 lines = 0;
    while (!file.atEnd())
        lines += file.read(kTailChunk).count('\n');
    // An empty file has no line to take off for the header, so the count is held at 0.
    return int(std::max<qint64>(0, lines - 1)); // without the header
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
    // A file without any line end is emptied here and then given its header.
    bool ok = file.resize(std::max<qint64>(whole, 0));
    if (ok && whole < 0) {
        const QByteArray header = FileFunctions::csvText(DataFiles::lifetimeDataHeader());
        ok = file.seek(0) && file.write(header) == header.size();
    }
    QString reason;
    // The flush comes before the sync because bytes still in QFile's buffer have not reached the
    // system. An empty reason means that an earlier step failed, and QFile's own message is used.
    if (!ok || !file.flush() || !DurableSync::syncFile(file, &reason))
        throw IOError(QStringLiteral("The data file %1 could not be cut back to its last whole row: %2")
                          .arg(path, reason.isEmpty() ? file.errorString() : reason));
}

std::optional<double> lastTime(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    file.seek(std::max<qint64>(0, size - kTailChunk));
    QList<QByteArray> lines = file.read(kTailChunk).split('\n');
    lines.removeLast(); // after the last line end: empty, or a line cut off
    // From the end backwards, passing over lines that are not rows; parseRow() takes off the CR
    // that the split leaves.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (const std::optional<Row> row = parseRow(*line))
            return row->front();
    return std::nullopt;
}

} // namespace LifetimeDataFile
