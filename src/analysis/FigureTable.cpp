/*
 * Builds a table of figures from analysed files and writes it out as text. build() makes the
 * headers, the cells and the ranged flags in separate functions that must agree on order: cell c
 * and flag c belong to header c + 1, as header 0 is the file name. displayText(), markNotes() and
 * aligned() serve a human reader, with units, marks and intervals inside the cell. exportRows()
 * spreads the same facts over columns of their own, and tabSeparated() and csv() both write its
 * rows.
 */
#include "FigureTable.h"

#include <algorithm>
#include <cmath>

#include "common/TextForm.h"
#include "util/FileFunctions.h"

namespace FigureTable {

namespace {

// exportRows cuts this ending off a ranged header to put " Low" and " High" before it, so the
// ranged headers must end with it.
const QString kHoursHeader = QStringLiteral(" (h)");

QString ltName(int percent) {
    return QStringLiteral("LT%1").arg(percent);
}

Cell valueCell(const std::optional<double>& value) {
    Cell cell;
    cell.value = value;
    return cell;
}

// Rows are counts but a cell stores a double; the flag has them written without decimals.
Cell countCell(const std::optional<double>& value) {
    Cell cell = valueCell(value);
    cell.whole = true;
    return cell;
}

// Adds its two or three cells even without a peak, so that the cells after them stay under their
// headers.
void addPeak(QVector<Cell>& cells, const std::optional<IvlFigures::Peak>& peak, bool withLuminance) {
    cells << valueCell(peak ? std::optional(peak->value) : std::nullopt)
          << valueCell(peak ? std::optional(peak->at_v) : std::nullopt);
    if (withLuminance)
        cells << valueCell(peak ? std::optional(peak->at_luminance) : std::nullopt);
}

// The order here must match ivlCells, including CE at every luminance before PE at every
// luminance.
QStringList ivlHeaders() {
    QStringList headers{QStringLiteral("File"),
                        QStringLiteral("Turn-on (V)"),
                        QStringLiteral("Max L (cd/m^2)"),
                        QStringLiteral("V at Max L (V)"),
                        QStringLiteral("Max CE (cd/A)"),
                        QStringLiteral("V at Max CE (V)"),
                        QStringLiteral("L at Max CE (cd/m^2)"),
                        QStringLiteral("Max PE (lm/W)"),
                        QStringLiteral("V at Max PE (V)"),
                        QStringLiteral("L at Max PE (cd/m^2)")};
    for (double l : IvlFigures::kLuminances)
        headers << QStringLiteral("CE at %1 (cd/A)").arg(l);
    for (double l : IvlFigures::kLuminances)
        headers << QStringLiteral("PE at %1 (lm/W)").arg(l);
    headers << QStringLiteral("Hysteresis");
    return headers;
}

QVector<Cell> ivlCells(const IvlFigures& f) {
    QVector<Cell> cells{valueCell(f.turn_on_v)};
    // No luminance cell for this peak, as its value is a luminance already.
    addPeak(cells, f.max_luminance, false);
    addPeak(cells, f.max_ce, true);
    addPeak(cells, f.max_pe, true);
    for (const auto& v : f.ce_at)
        cells << valueCell(v);
    for (const auto& v : f.pe_at)
        cells << valueCell(v);
    cells << valueCell(f.hysteresis);
    return cells;
}

QStringList lifetimeHeaders(bool withReference) {
    QStringList headers{QStringLiteral("File"), QStringLiteral("L0 (cd/m^2)"), QStringLiteral("t0 (h)"),
                        QStringLiteral("Duration (h)"), QStringLiteral("Rows")};
    for (int percent : LifetimeFigures::kPercents)
        headers << ltName(percent) + kHoursHeader;
    headers << QStringLiteral("tau (h)") << QStringLiteral("beta") << QStringLiteral("r^2")
            << QStringLiteral("Fit Rows") << QStringLiteral("Decay");
    if (withReference)
        for (int percent : LifetimeFigures::kPercents)
            headers << ltName(percent) + QStringLiteral(" at Lr") + kHoursHeader;
    return headers;
}

// One flag per cell, without the file name: 4 cells before the LTx figures, then those, then 5 of
// the fit. Flag 4 is thus the first LTx, which is header 5. A column added to lifetimeHeaders
// needs its flag here.
QVector<bool> lifetimeRanged(bool withReference) {
    QVector<bool> ranged(4, false);
    ranged << QVector<bool>(LifetimeFigures::kPercents.size(), true) << QVector<bool>(5, false);
    if (withReference)
        ranged << QVector<bool>(LifetimeFigures::kPercents.size(), true);
    return ranged;
}

Cell lifetimeCell(const LifetimeFigures::Lifetime& lt) {
    Cell cell;
    cell.value = lt.hours;
    // The cap is asked first because a figure beyond it would otherwise show as a plain
    // projection; its mark "*!" includes the star.
    cell.mark = lt.beyondCap() ? Mark::BeyondCap : lt.extrapolated ? Mark::Projected : Mark::None;
    cell.unit = QStringLiteral(" h");
    cell.low = lt.low;
    cell.high = lt.high;
    cell.coarse = lt.isCoarse();
    // In a cell an empty text means that nothing is withheld, which is what displayText and
    // hasMark test.
    cell.withheld = lt.withheld.value_or(QString());
    return cell;
}

// Adds a cell for every percentage and, with marksListed, also names the marked figures in the
// row's lists for export. The figures at the reference luminance are added without it: they carry
// the same names, so "LT95" in a list would no longer tell which figure is meant.
void addLifetimes(Row& row, const LifetimeFigures::Lifetimes& lifetimes, bool marksListed) {
    for (std::size_t i = 0; i < lifetimes.size(); ++i) {
        const auto& lt = lifetimes[i];
        if (!lt) {
            row.cells << Cell{};
            continue;
        }
        row.cells << lifetimeCell(*lt);
        if (!marksListed)
            continue;
        const QString name = ltName(LifetimeFigures::kPercents[i]);
        // A withheld figure goes with its reason into the withheld list and not among the
        // projected ones, even if it is flagged as extrapolated.
        if (lt->withheld)
            row.withheld << QStringLiteral("%1: %2").arg(name, *lt->withheld);
        else if (lt->extrapolated)
            row.projected << name;
        if (lt->beyondCap())
            row.beyond_cap << name;
        if (lt->isCoarse())
            row.coarse << name;
    }
}

Row lifetimeRow(const LifetimeFigures& f, bool withReference) {
    Row row;
    row.cells << valueCell(f.l0) << valueCell(f.t0_h) << valueCell(f.duration_h) << countCell(f.rows);
    addLifetimes(row, f.lt, true);
    const auto& fit = f.fit;
    // Without a fit these five cells are added empty. r2 is passed as it is, since it can be
    // missing even when there is a fit.
    row.cells << valueCell(fit ? std::optional(fit->tau_h) : std::nullopt)
              << valueCell(fit ? std::optional(fit->beta) : std::nullopt)
              << valueCell(fit ? fit->r2 : std::nullopt);
    row.cells << countCell(fit ? std::optional<double>(fit->rows) : std::nullopt)
              << valueCell(fit ? std::optional(fit->decay) : std::nullopt);
    // A file without figures at the reference gets a full set of empty cells, to keep the row as
    // long as the headers.
    if (withReference)
        addLifetimes(row, f.lt_at_reference.value_or(LifetimeFigures::Lifetimes{}), false);
    return row;
}

QString markText(Mark mark) {
    switch (mark) {
    case Mark::Projected:
        return QStringLiteral("*");
    case Mark::BeyondCap:
        return QStringLiteral("*!");
    default:
        return {};
    }
}

// An interval's ends to three significant digits, or to the hour past 1000 h: they are known no
// better than that.
QString boundText(double value) {
    // 87.654 gives "87.7" and 1234.6 gives "1235"; the general form with three digits would write
    // the latter as "1.23e+03".
    if (std::fabs(value) >= 1000.0)
        return QString::number(std::round(value), 'f', 0);
    return QString::number(value, 'g', 3);
}

// A missing value becomes an empty cell here, not the "-" that displayText shows.
QString exportNumber(const std::optional<double>& value, bool whole) {
    if (!value)
        return QString();
    return whole ? QString::number(static_cast<qint64>(*value)) : TextForm::formatDoubleQ(*value);
}

// A spreadsheet takes a cell that begins with one of these for a formula; a file's name can begin
// with anything, so an exported name that does is kept as text by a leading apostrophe (the usual
// guard against formulas slipped into CSV files).
QString exportedName(const QString& name) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !name.isEmpty() && formulaStarts.contains(name.front()) ? QLatin1Char('\'') + name : name;
}

bool anyCell(const Table& table, const std::function<bool(const Cell&)>& test) {
    return std::any_of(table.rows.begin(), table.rows.end(),
                       [&](const Row& row) { return std::any_of(row.cells.begin(), row.cells.end(), test); });
}

bool hasMark(const Table& table, Mark mark) {
    // displayText shows a withheld cell's reason without any mark, so such a cell must not call
    // for a note on a mark.
    return anyCell(table, [&](const Cell& c) { return c.mark == mark && c.withheld.isEmpty(); });
}

} // namespace

Table build(DataKind kind, const QList<const FileAnalysis*>& files, bool withReference,
            const std::function<QString(const FileAnalysis&)>& name) {
    Table table;
    table.kind = kind;
    table.headers = kind == DataKind::Ivl ? ivlHeaders() : lifetimeHeaders(withReference);
    // One shorter than the headers, because the file name has no flag.
    table.ranged = kind == DataKind::Ivl ? QVector<bool>(table.headers.size() - 1, false)
                                         : lifetimeRanged(withReference);
    for (const FileAnalysis* file : files) {
        // Files whose analysis failed and files of the other kind are passed over, so the table
        // can have fewer rows than there are files.
        if (!file->ok() || file->data->kind != kind)
            continue;
        Row row;
        if (const IvlFigures* ivl = file->ivl())
            row.cells = ivlCells(*ivl);
        else if (const LifetimeFigures* lifetime = file->lifetime())
            row = lifetimeRow(*lifetime, withReference);
        // Set after the cells, because the assignment from lifetimeRow replaces the whole row,
        // name included.
        row.name = name(*file);
        table.rows << row;
    }
    return table;
}

QString displayText(const Cell& cell) {
    // The reason stands in place of the value, so it is tested before anything else.
    if (!cell.withheld.isEmpty())
        return cell.withheld;
    if (!cell.value)
        return QStringLiteral("-");
    if (cell.whole)
        return QString::number(static_cast<qint64>(*cell.value));
    // A projection of 1234.5678 h between 1100 and 1400 reads "1234.57 h (1100–1400) *"; a coarse
    // cell ends in " ~".
    QString text = QString::number(*cell.value, 'g', 6) + cell.unit;
    if (cell.low && cell.high)
        text += QStringLiteral(" (%1\u2013%2)").arg(boundText(*cell.low), boundText(*cell.high));
    if (cell.mark != Mark::None)
        text += QLatin1Char(' ') + markText(cell.mark);
    if (cell.coarse)
        text += QStringLiteral(" ~");
    return text;
}

// Gives the legend for what this table shows, so a table without marks, intervals or withheld
// cells gets an empty list.
QStringList markNotes(const Table& table) {
    QStringList notes;
    // A figure beyond the cap also needs the note on the star, as its mark is "*!".
    if (hasMark(table, Mark::Projected) || hasMark(table, Mark::BeyondCap))
        notes << QStringLiteral(
            "* projected from the stretched-exponential fit: the luminance never fell that far.");
    if (hasMark(table, Mark::BeyondCap))
        notes << QStringLiteral(
                     "! more than %1 times the test's duration, the cap IES TM-21 sets on lumen-maintenance "
                     "projections.")
                     .arg(LifetimeFigures::kProjectionCap);
    if (anyCell(table, [](const Cell& c) { return c.low && c.high; }))
        notes << QStringLiteral("(low\u2013high) the 95 % interval of a projection.");
    if (anyCell(table, [](const Cell& c) { return c.coarse; }))
        notes << QStringLiteral("~ read between two rows more than %1 % of L0 apart: the crossing is a guess "
                                "inside a big step.")
                     .arg(LifetimeFigures::kCoarseStep * 100.0);
    if (anyCell(table, [](const Cell& c) { return !c.withheld.isEmpty(); }))
        notes << QStringLiteral("A projection is withheld when there is no fit, when the fitted curve has "
                                "fallen by less than %1 % at the last row (too little decay), or when it "
                                "lands within the measured time (contradicts the data).")
                     .arg(LifetimeFigures::kLeastDecay * 100.0);
    return notes;
}

QVector<QStringList> exportRows(const Table& table) {
    const bool lifetime = table.kind == DataKind::Lifetime;
    QStringList header{table.headers.front()};
    for (int c = 1; c < table.headers.size(); ++c) {
        const QString& name = table.headers.at(c);
        header << name;
        // The flags have no entry for the file name, hence c - 1. "LT95 (h)" is followed by "LT95
        // Low (h)" and "LT95 High (h)".
        if (table.ranged.value(c - 1)) {
            const QString base = name.chopped(kHoursHeader.size());
            header << base + QStringLiteral(" Low") + kHoursHeader
                   << base + QStringLiteral(" High") + kHoursHeader;
        }
    }
    // The marks shown inside the cells elsewhere become four columns of figure names here, which
    // leaves the number cells purely numeric.
    if (lifetime)
        header << QStringLiteral("Projected") << QStringLiteral("Beyond 6x Duration")
               << QStringLiteral("Coarse") << QStringLiteral("Withheld");
    QVector<QStringList> rows{header};
    for (const Row& row : table.rows) {
        QStringList cells{exportedName(row.name)};
        for (int c = 0; c < row.cells.size(); ++c) {
            const Cell& cell = row.cells.at(c);
            cells << exportNumber(cell.value, cell.whole);
            // Here the index is c, as the row's cells do not include the name either. Both bounds
            // are added even when missing, to stay level with the two extra headers.
            if (table.ranged.value(c))
                cells << exportNumber(cell.low, false) << exportNumber(cell.high, false);
        }
        // The reasons are sentences with spaces, so they are joined by semicolons, while the short
        // names need just a space.
        if (lifetime)
            cells << row.projected.join(QLatin1Char(' ')) << row.beyond_cap.join(QLatin1Char(' '))
                  << row.coarse.join(QLatin1Char(' ')) << row.withheld.join(QStringLiteral("; "));
        rows << cells;
    }
    return rows;
}

QString tabSeparated(const Table& table) {
    QString text;
    for (const QStringList& row : exportRows(table))
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

QByteArray csv(const Table& table) {
    const QVector<QStringList> rows = exportRows(table);
    // csvText takes columns, so the rows are turned: cell c of a row is appended to column c. The
    // header row sets the number of columns, and a longer row would write past them. There is a
    // first row even for an empty table, as exportRows begins with the header.
    CsvTable columns(rows.front().size());
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c)
            columns[c].append(row.at(c));
    return FileFunctions::csvText(columns);
}

QString aligned(const Table& table) {
    // The headers go in as an ordinary row, so they count towards the widths and are padded like
    // the rest.
    QVector<QStringList> rows{table.headers};
    for (const Row& row : table.rows) {
        QStringList cells{row.name};
        for (const Cell& cell : row.cells)
            cells << displayText(cell);
        rows << cells;
    }
    // Sized by the headers, so a row must not have more cells than there are headers.
    QVector<int> widths(table.headers.size(), 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], static_cast<int>(row.at(c).size()));
    QString text;
    for (const QStringList& row : rows) {
        QStringList padded;
        // The names in the first column line up on the left, the figures on the right.
        for (int c = 0; c < row.size(); ++c)
            padded << (c == 0 ? row.at(c).leftJustified(widths[c]) : row.at(c).rightJustified(widths[c]));
        text += padded.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return text;
}

} // namespace FigureTable
