#include "FigureTable.h"

#include <algorithm>

#include "common/TextForm.h"
#include "util/FileFunctions.h"

namespace FigureTable {

namespace {

QString ltName(int percent) {
    return QStringLiteral("LT%1").arg(percent);
}

Cell valueCell(const std::optional<double>& value) {
    return {value, Mark::None};
}

void addPeak(QVector<Cell>& cells, const std::optional<IvlFigures::Peak>& peak, bool withLuminance) {
    cells << valueCell(peak ? std::optional(peak->value) : std::nullopt)
          << valueCell(peak ? std::optional(peak->at_v) : std::nullopt);
    if (withLuminance)
        cells << valueCell(peak ? std::optional(peak->at_luminance) : std::nullopt);
}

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
        headers << ltName(percent) + QStringLiteral(" (h)");
    headers << QStringLiteral("tau (h)") << QStringLiteral("beta") << QStringLiteral("r^2");
    if (withReference)
        for (int percent : LifetimeFigures::kPercents)
            headers << ltName(percent) + QStringLiteral(" at Lr (h)");
    return headers;
}

void addLifetimes(Row& row, const LifetimeFigures::Lifetimes& lifetimes, bool marksListed) {
    for (std::size_t i = 0; i < lifetimes.size(); ++i) {
        const auto& lt = lifetimes[i];
        if (!lt) {
            row.cells << Cell{};
            continue;
        }
        const Mark mark = lt->beyondCap() ? Mark::BeyondCap : lt->extrapolated ? Mark::Projected : Mark::None;
        row.cells << Cell{lt->hours, mark};
        if (!marksListed)
            continue;
        if (lt->extrapolated)
            row.projected << ltName(LifetimeFigures::kPercents[i]);
        if (lt->beyondCap())
            row.beyond_cap << ltName(LifetimeFigures::kPercents[i]);
    }
}

Row lifetimeRow(const LifetimeFigures& f, bool withReference) {
    Row row;
    row.cells << valueCell(f.l0) << valueCell(f.t0_h) << valueCell(f.duration_h)
              << Cell{static_cast<double>(f.rows), Mark::None, true};
    addLifetimes(row, f.lt, true);
    row.cells << valueCell(f.fit ? std::optional(f.fit->tau_h) : std::nullopt)
              << valueCell(f.fit ? std::optional(f.fit->beta) : std::nullopt)
              << valueCell(f.fit ? std::optional(f.fit->r2) : std::nullopt);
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

// A spreadsheet takes a cell that begins with one of these for a formula; a file's name can begin
// with anything, so an exported name that does is kept as text by a leading apostrophe (the usual
// guard against formulas slipped into CSV files).
QString exportedName(const QString& name) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !name.isEmpty() && formulaStarts.contains(name.front()) ? QLatin1Char('\'') + name : name;
}

bool hasMark(const Table& table, Mark mark) {
    return std::any_of(table.rows.begin(), table.rows.end(), [&](const Row& row) {
        return std::any_of(row.cells.begin(), row.cells.end(), [&](const Cell& c) { return c.mark == mark; });
    });
}

} // namespace

Table build(DataKind kind, const QList<const FileAnalysis*>& files, bool withReference,
            const std::function<QString(const FileAnalysis&)>& name) {
    Table table;
    table.kind = kind;
    table.headers = kind == DataKind::Ivl ? ivlHeaders() : lifetimeHeaders(withReference);
    for (const FileAnalysis* file : files) {
        if (!file->ok() || file->data->kind != kind)
            continue;
        Row row;
        if (const IvlFigures* ivl = file->ivl())
            row.cells = ivlCells(*ivl);
        else if (const LifetimeFigures* lifetime = file->lifetime())
            row = lifetimeRow(*lifetime, withReference);
        row.name = name(*file);
        table.rows << row;
    }
    return table;
}

QString displayText(const Cell& cell) {
    if (!cell.value)
        return QStringLiteral("-");
    if (cell.whole)
        return QString::number(static_cast<qint64>(*cell.value));
    return QString::number(*cell.value, 'g', 6) + markText(cell.mark);
}

QStringList markNotes(const Table& table) {
    QStringList notes;
    if (hasMark(table, Mark::Projected) || hasMark(table, Mark::BeyondCap))
        notes << QStringLiteral(
            "* projected from the stretched-exponential fit: the luminance never fell that far.");
    if (hasMark(table, Mark::BeyondCap))
        notes << QStringLiteral(
                     "! more than %1 times the test's duration, the cap IES TM-21 sets on lumen-maintenance "
                     "projections.")
                     .arg(LifetimeFigures::kProjectionCap);
    return notes;
}

QVector<QStringList> exportRows(const Table& table) {
    const bool lifetime = table.kind == DataKind::Lifetime;
    QVector<QStringList> rows{table.headers};
    if (lifetime)
        rows.front() << QStringLiteral("Projected") << QStringLiteral("Beyond 6x Duration");
    for (const Row& row : table.rows) {
        QStringList cells{exportedName(row.name)};
        for (const Cell& cell : row.cells)
            cells << (!cell.value  ? QString()
                      : cell.whole ? QString::number(static_cast<qint64>(*cell.value))
                                   : TextForm::formatDoubleQ(*cell.value));
        if (lifetime)
            cells << row.projected.join(QLatin1Char(' ')) << row.beyond_cap.join(QLatin1Char(' '));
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
    CsvTable columns(rows.front().size());
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c)
            columns[c].append(row.at(c));
    return FileFunctions::csvText(columns);
}

QString aligned(const Table& table) {
    QVector<QStringList> rows{table.headers};
    for (const Row& row : table.rows) {
        QStringList cells{row.name};
        for (const Cell& cell : row.cells)
            cells << displayText(cell);
        rows << cells;
    }
    QVector<int> widths(table.headers.size(), 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], static_cast<int>(row.at(c).size()));
    QString text;
    for (const QStringList& row : rows) {
        QStringList padded;
        for (int c = 0; c < row.size(); ++c)
            padded << (c == 0 ? row.at(c).leftJustified(widths[c]) : row.at(c).rightJustified(widths[c]));
        text += padded.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return text;
}

} // namespace FigureTable
