/*
 * Reads a data file in two steps: read() maps the bytes, or loads them where mapping fails, and
 * parse() turns them into columns. parse() finds the kind by the header line, counts the whole
 * lines after it, sizes the columns to that count and lets threads fill separate row ranges of
 * them. The counting has to come first, because the threads write through raw column pointers that
 * must not move. Faults are noted per stretch and thrown after the threads have ended, so the
 * error names the earliest bad line.
 */
#include "DataFileReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <thread>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "analysis/DataFileError.h"
#include "analysis/LifetimeDataFile.h"
#include "util/DataFiles.h"

namespace DataFileReader {

namespace {

// A header as the program writes it, with the record key of each column.
struct Header {
    DataKind kind;
    QByteArray line; // without its line end
    QStringList names;
    QStringList keys;
};

// The line is made by csvText so that matchHeader can compare byte for byte. Splitting it at
// commas is right as long as no column name holds a comma itself.
Header headerOf(DataKind kind, const CsvTable& table, const QStringList& keys) {
    QByteArray line = FileFunctions::csvText(table);
    line.chop(2); // CR LF
    return {kind, line, QString::fromLatin1(line).split(QLatin1Char(',')), keys};
}

// Built at the first call and kept until the program ends, so the reference matchHeader returns
// stays valid while the threads use it.
const std::array<Header, 2>& headers() {
    static const std::array<Header, 2> all{
        headerOf(DataKind::Ivl, DataFiles::ivlDataHeader(), Quantities::recordKeys()),
        headerOf(DataKind::Lifetime, DataFiles::lifetimeDataHeader(), LifetimeDataFile::keys())};
    return all;
}

// One line without its line end: [begin, end).
struct Line {
    const char* begin;
    const char* end;
};

// Drops one CR if there is one, so a line that ends in LF alone reads as well.
Line trimmed(const char* begin, const char* end) {
    if (end > begin && end[-1] == '\r')
        --end;
    return {begin, end};
}

QString cellText(const char* begin, const char* end) {
    constexpr qsizetype kShown = 40;
    // One byte more than is shown is taken, to tell a cell of exactly 40 characters from a longer
    // one: 41 plain letters come out as the first 40 and "...".
    const QString text =
        QString::fromUtf8(begin, static_cast<int>(std::min<qsizetype>(end - begin, kShown + 1)));
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text;
}

// An empty line counts as one cell, which is why rowFault tests for it before counting.
int cellCount(Line line) {
    int commas = 0;
    for (const char* p = line.begin; p < line.end; ++p)
        commas += *p == ',';
    return commas + 1;
}

qsizetype lineEnds(const char* data, const char* end) {
    qsizetype count = 0;
    // After a line end in the last byte p equals end, and memchr over zero bytes gives null, which
    // ends the loop.
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p))));
         ++p)
        ++count;
    return count;
}

const Header& matchHeader(const QString& path, Line line) {
    const QByteArray text(line.begin, static_cast<int>(line.end - line.begin));
    for (const Header& header : headers())
        if (text == header.line)
            return header;
    throw DataFileError(path, 1,
                        QStringLiteral("this is not an IVL or lifetime data file of this program (its first "
                                       "line is not their header)."));
}

// Why a line that did not read as a row is not one.
QString rowFault(Line line, const Header& header) {
    if (line.begin == line.end)
        return QStringLiteral("the line is empty.");
    const int count = static_cast<int>(header.names.size());
    if (cellCount(line) != count)
        return QStringLiteral("the line has %1 cells where the header has %2.")
            .arg(cellCount(line))
            .arg(count);
    const char* p = line.begin;
    for (int c = 0; c < count; ++c) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', std::size_t(line.end - p)));
        const char* cellEnd = comma ? comma : line.end;
        double value = 0.0;
        const auto [end, error] = std::from_chars(p, cellEnd, value);
        // Both tests are needed: from_chars stops at the first character it cannot use, so "1.5x"
        // gives 1.5 without an error and the end pointer alone tells of the rest.
        if (error != std::errc() || end != cellEnd)
            return QStringLiteral("the cell \"%1\" in column \"%2\" is not a number.")
                .arg(cellText(p, cellEnd), header.names.at(c));
        // After the last cell this points past the line's end, but the loop is then over, since
        // the cell count was checked above.
        p = cellEnd + 1;
    }
    // readCells has already refused the line; it stays refused even when this second look finds no
    // reason.
    return QStringLiteral("the line cannot be read.");
}

// A stretch of whole lines (it ends just after a line end), read into the rows from firstRow on.
struct Stretch {
    const char* begin = nullptr;
    const char* end = nullptr;
    // Counted from 0 over the whole file without the header. It is also where this stretch starts
    // writing in the columns, so two stretches must not share a row.
    qsizetype firstRow = 0;
    // The first line that is not a row: its row index and what is wrong with it.
    qsizetype faultRow = -1;
    QString fault;

    // Notes a fault in the members instead of throwing, because an exception that leaves a
    // std::thread ends the program. out holds one column pointer per cell, in header order.
    void read(const Header& header, double* const* out) {
        const int count = static_cast<int>(header.names.size());
        qsizetype row = firstRow;
        for (const char* p = begin; p < end; ++row) {
            // Not null here, as a stretch ends just after a line end.
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            const Line line = trimmed(p, newline);
            if (!LifetimeDataFile::readCells(line.begin, line.end, out, count, row)) {
                faultRow = row;
                fault = rowFault(line, header);
                return;
            }
            p = newline + 1;
        }
    }
};

// Stretches of about equal size, one per processor for a large file: numbers are most of the
// cost of opening a long lifetime test.
QVector<Stretch> stretches(const char* begin, const char* end) {
    constexpr qsizetype kStretchBytes = 4 << 20;
    // 10 MiB of rows ask for 2 stretches (10 / 4, rounded down) and less than 8 MiB for one; the
    // processor count is the upper limit.
    const qsizetype wanted =
        std::clamp<qsizetype>((end - begin) / kStretchBytes, 1, QThread::idealThreadCount());
    QVector<Stretch> parts;
    qsizetype rows = 0;
    const char* from = begin;
    for (qsizetype i = 1; i <= wanted && from < end; ++i) {
        const char* to = end;
        if (i < wanted) {
            // The cut aims at i/wanted of the bytes and then moves on to the next line end. A very
            // long line can carry the stretch before past this aim; std::max then starts from
            // where that one ended, so the stretches do not overlap.
            const char* cut = std::max(from, begin + (end - begin) * i / wanted);
            const char* newline = static_cast<const char*>(std::memchr(cut, '\n', std::size_t(end - cut)));
            to = newline ? newline + 1 : end;
        }
        Stretch part;
        part.begin = from;
        part.end = to;
        part.firstRow = rows;
        parts.append(part);
        // Counting the line ends here tells the next stretch its first row before anything is
        // parsed.
        rows += lineEnds(from, to);
        from = to;
    }
    return parts;
}

} // namespace

DataFile parse(const QString& path, const char* data, qint64 size) {
    const char* const end = data + size;
    // Tested before memchr, as read() passes a null pointer for an empty file.
    if (size == 0)
        throw DataFileError(path, 1,
                            QStringLiteral("the file is empty; a data file of this program begins with its "
                                           "header line."));
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', std::size_t(size)));
    // A header without a line end is accepted and gives a file with no rows.
    const Header& header = matchHeader(path, trimmed(data, newline ? newline : end));

    DataFile file;
    file.path = path;
    file.kind = header.kind;
    file.name = DataFileName::parse(path, header.kind);

    // Every line this program writes ends in CR LF: a last line without its end was cut short, and
    // even one whose cells read as numbers may have lost digits.
    const char* rowsBegin = newline ? newline + 1 : end;
    const char* rowsEnd = end;
    while (rowsEnd > rowsBegin && rowsEnd[-1] != '\n')
        --rowsEnd;
    const qsizetype rows = lineEnds(rowsBegin, rowsEnd);
    if (rowsEnd < end)
        file.notes << QStringLiteral(
                          "%1, line %2: the line is cut short (it has no line end) and was left out; "
                          "a test that ended abnormally can leave such a line.")
                          .arg(path)
                          .arg(rows + 2);

    // The pointers are taken after the last insert, and data() detaches the columns here, before a
    // thread runs. The map keeps the order of insertion, so out follows the header's columns.
    QVector<double*> out;
    for (const QString& key : header.keys)
        file.record.insert(key, QVector<double>(static_cast<int>(rows)));
    for (auto& [key, column] : file.record)
        out.append(column.data());

    QVector<Stretch> parts = stretches(rowsBegin, rowsEnd);
    std::vector<std::thread> helpers;
    // i is captured by value because the loop goes on while the thread starts; the rest is
    // captured by reference and must outlive the join below.
    for (int i = 1; i < parts.size(); ++i)
        helpers.emplace_back([&, i] { parts[i].read(header, out.constData()); });
    // This thread reads the first stretch itself. There is none when the file has no whole row.
    if (!parts.isEmpty())
        parts.front().read(header, out.constData());
    // The join must come before the throw below: destroying a std::thread that is still joinable
    // ends the program.
    for (std::thread& helper : helpers)
        helper.join();
    for (const Stretch& part : parts)
        if (part.faultRow >= 0)
            throw DataFileError(path, static_cast<int>(part.faultRow + 2), part.fault);
    return file;
}

DataFile read(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        throw DataFileError(path, 0, QStringLiteral("this is a folder, not a data file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataFileError(path, 0,
                            QStringLiteral("the file cannot be opened (%1).").arg(file.errorString()));
    // parse() copies the numbers into its own columns, so the result does not depend on the
    // mapping, which ends with this QFile.
    const qint64 size = file.size();
    if (size == 0)
        return parse(path, nullptr, 0);
    // Mapped rather than read: a lifetime file of a long test runs to hundreds of megabytes.
    if (const uchar* mapped = file.map(0, size))
        return parse(path, reinterpret_cast<const char*>(mapped), size);
    const QByteArray bytes = file.readAll();
    // readAll gives back what it got even when an error cut it short, so the error is asked for
    // before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        throw DataFileError(path, 0, QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
    return parse(path, bytes.constData(), bytes.size());
}

} // namespace DataFileReader
