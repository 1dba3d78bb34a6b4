#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lifetime data file as the run writes it: the lifetime header, then rows of eight numbers
// (the time and the record's quantities), each ending in CR LF; a test cut off mid-write can leave
// a last line without its end. Resume and the analysis both read it through here; each decides
// for itself what a line that is not a row means, so the unit only reports such a line with its
// 1-based number in the file (the header is line 1).
namespace LifetimeDataFile {

constexpr int kCells = 8;
using Row = std::array<double, kCells>;

// The record keys of the eight cells, in the file's order: "time", then the quantities.
const QStringList& keys();

// Reads `count` comma-separated numbers of the line [begin, end) (its line end cut off) into
// out[c][row]; false when the line is not exactly that. The writer's forms "nan", "inf" and "-inf"
// are numbers.
bool readCells(const char* begin, const char* end, double* const* out, int count, qsizetype row);

// One line (its line end cut off or not) as a row's eight numbers; none when it is not a row.
std::optional<Row> parseRow(QByteArray line);

// Where a streaming read of one file stands: after the header once it has begun.
struct Position {
    qint64 offset = -1; // just after the last line read; -1 before the header
    qint64 line = 1;    // the number of the last line read (the header's is 1)
    bool done = false;  // every whole row read
};

// What one call of readRows found.
struct Read {
    int rows = 0;
    qint64 bad_line = 0; // the number of a line that is not a row, which ends the read; 0 if none
};

// Up to `most` whole rows from `at` on, each to `row`; `at` moves past them. A last line without
// its end is not read. Throws IOError naming the file when it cannot be read.
Read readRows(const QString& path, Position& at, int most, const std::function<void(const Row& row)>& row);

// The whole rows of the file (lines with their end, without the header); 0 when it cannot be read.
int countRows(const QString& path);

// Cuts a last line without its end (one cut off mid-write) back; a file that never got a whole
// header gets it anew. A file of whole lines is left untouched. Throws IOError naming the file.
void cutToWholeRows(const QString& path);

// The time of the last whole row that reads as one; none when the file holds no such row near its
// end or cannot be read.
std::optional<double> lastTime(const QString& path);

} // namespace LifetimeDataFile
