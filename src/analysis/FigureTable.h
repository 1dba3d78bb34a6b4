#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QVector>

#include "analysis/FileAnalysis.h"

// The figures of a set of files as a table, one row per file, one table per kind: what the data
// viewer shows under its plots and `quarvel-cli analyse` prints, and what both export.
//
// On screen and in the runner's table numbers have six significant digits. An LTx projected from
// the fit shows its 95 % interval and is marked "*", or "*!" when it lies beyond six times the
// test's duration ("412 h (380–447) *"); a value read inside a big step is marked "~"; a withheld
// projection shows its reason where the value would stand. An export holds every number in full,
// each interval in two columns of its own, and names the projected, coarse and withheld values in
// columns of their own.
namespace FigureTable {

enum class Mark { None, Projected, BeyondCap };

struct Cell {
    std::optional<double> value;
    Mark mark = Mark::None;
    bool whole = false; // a count, exported without a fractional part
    QString unit;       // shown after the number (" h")
    // A projection's 95 % interval.
    std::optional<double> low;
    std::optional<double> high;
    bool coarse = false;
    QString withheld; // the reason, shown instead of the value
};

struct Row {
    QString name; // the file's name in the table
    QVector<Cell> cells;
    QStringList projected;  // "LT70", "LT50": figures read from the fit
    QStringList beyond_cap; // those of them beyond six times the duration
    QStringList coarse;     // read inside a step of more than 5 % of L0
    QStringList withheld;   // "LT50: too little decay"
};

struct Table {
    DataKind kind = DataKind::Ivl;
    QStringList headers; // the name column first, then one per cell
    // Per cell column: whether it holds intervals, exported as two more columns after it.
    QVector<bool> ranged;
    QVector<Row> rows;
};

// The rows of the readable files of one kind, in the order given, named by name(analysis).
// With a reference the lifetime table adds the LTx at the reference luminance.
Table build(DataKind kind, const QList<const FileAnalysis*>& files, bool withReference,
            const std::function<QString(const FileAnalysis&)>& name);

QString displayText(const Cell& cell);
// A line under a table naming what the marks mean; empty when no cell is marked.
QStringList markNotes(const Table& table);

// Header and rows for export, numbers in full (the CSV files' number form), each interval in the
// columns "LTx Low (h)" and "LTx High (h)" after its value, marks in the columns "Projected",
// "Beyond 6x Duration", "Coarse" and "Withheld" of a lifetime table. A name that a spreadsheet
// would take for a formula (it begins with =, +, -, @, a tab or CR) gets a leading apostrophe.
QVector<QStringList> exportRows(const Table& table);
// Tab-separated lines, for the clipboard.
QString tabSeparated(const Table& table);
// The CSV text (comma-separated, CR LF line ends).
QByteArray csv(const Table& table);
// Columns padded to line up, numbers to the right, for a terminal.
QString aligned(const Table& table);

} // namespace FigureTable
