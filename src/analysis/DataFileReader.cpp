#include "DataFileReader.h"

#include <charconv>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "analysis/DataFileError.h"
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

Header headerOf(DataKind kind, const CsvTable& table, const QStringList& keys) {
    QByteArray line = FileFunctions::csvText(table);
    line.chop(2); // CR LF
    return {kind, line, QString::fromLatin1(line).split(QLatin1Char(',')), keys};
}

const std::array<Header, 2>& headers() {
    static const std::array<Header, 2> all{
        headerOf(DataKind::Ivl, DataFiles::ivlDataHeader(), Quantities::recordKeys()),
        headerOf(DataKind::Lifetime, DataFiles::lifetimeDataHeader(),
                 QStringList{QStringLiteral("time")} + Quantities::recordKeys())};
    return all;
}

// One line without its line end: [begin, end).
struct Line {
    const char* begin;
    const char* end;
};

Line trimmed(const char* begin, const char* end) {
    if (end > begin && end[-1] == '\r')
        --end;
    return {begin, end};
}

QString cellText(const char* begin, const char* end) {
    constexpr qsizetype kShown = 40;
    const QString text =
        QString::fromUtf8(begin, static_cast<int>(std::min<qsizetype>(end - begin, kShown + 1)));
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text;
}

int cellCount(Line line) {
    int commas = 0;
    for (const char* p = line.begin; p < line.end; ++p)
        commas += *p == ',';
    return commas + 1;
}

qsizetype lineEnds(const char* data, const char* end) {
    qsizetype count = 0;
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

void readRow(const QString& path, int number, Line line, const Header& header,
             QVector<QVector<double>*>& columns) {
    if (line.begin == line.end)
        throw DataFileError(path, number, QStringLiteral("the line is empty."));
    const char* p = line.begin;
    const int count = static_cast<int>(columns.size());
    for (int c = 0; c < count; ++c) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', std::size_t(line.end - p)));
        const char* cellEnd = comma ? comma : line.end;
        if ((comma == nullptr) != (c == count - 1))
            throw DataFileError(path, number,
                                QStringLiteral("the line has %1 cells where the header has %2.")
                                    .arg(cellCount(line))
                                    .arg(count));
        double value = 0.0;
        const auto [end, error] = std::from_chars(p, cellEnd, value);
        if (error != std::errc() || end != cellEnd)
            throw DataFileError(path, number,
                                QStringLiteral("the cell \"%1\" in column \"%2\" is not a number.")
                                    .arg(cellText(p, cellEnd), header.names.at(c)));
        columns[c]->append(value);
        p = cellEnd + 1;
    }
}

} // namespace

DataFile parse(const QString& path, const char* data, qint64 size) {
    const char* const end = data + size;
    if (size == 0)
        throw DataFileError(path, 1,
                            QStringLiteral("the file is empty; a data file of this program begins with its "
                                           "header line."));
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', std::size_t(size)));
    const Header& header = matchHeader(path, trimmed(data, newline ? newline : end));

    DataFile file;
    file.path = path;
    file.kind = header.kind;
    file.name = DataFileName::parse(path, header.kind);
    QVector<QVector<double>*> columns;
    for (const QString& key : header.keys)
        file.record.insert(key, {});
    const int expectedRows = static_cast<int>(lineEnds(data, end));
    for (auto& [key, column] : file.record) {
        column.reserve(expectedRows);
        columns.append(&column);
    }

    int number = 1;
    for (const char* p = newline ? newline + 1 : end; p < end; p = newline + 1) {
        ++number;
        newline = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!newline) {
            // Every line this program writes ends in CR LF: a line without its end was cut short,
            // and even one whose cells read as numbers may have lost digits.
            file.notes << QStringLiteral(
                              "%1, line %2: the line is cut short (it has no line end) and was left "
                              "out; a test that ended abnormally can leave such a line.")
                              .arg(path)
                              .arg(number);
            break;
        }
        readRow(path, number, trimmed(p, newline), header, columns);
    }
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
    const qint64 size = file.size();
    if (size == 0)
        return parse(path, nullptr, 0);
    // Mapped rather than read: a lifetime file of a long test runs to hundreds of megabytes.
    if (const uchar* mapped = file.map(0, size))
        return parse(path, reinterpret_cast<const char*>(mapped), size);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DataFileError(path, 0, QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
    return parse(path, bytes.constData(), bytes.size());
}

} // namespace DataFileReader
