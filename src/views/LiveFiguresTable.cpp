/*
 * Fills a read-only table with one row per pixel from a list of status snapshots. The constructor
 * fixes the columns, then each showPixels call sizes the rows to the list and writes the cells
 * through one helper that reuses existing items. Lifetime cells take their text from ltText and
 * their tooltip from ltTip, two static functions that look at the same optional figure.
 */
#include "views/LiveFiguresTable.h"

#include <QHeaderView>

namespace {

// These are the column positions, so their order must match the header list in the constructor.
// ColFirstLt is the first of the lifetime columns, and the others follow it in the order of
// kPercents.
enum Column { ColPixel, ColState, ColLOverL0, ColCurrent, ColVoltage, ColFirstLt };

// A missing value becomes a dash, while a measured zero still reads "0".
QString value(const std::optional<double>& v, int digits = 4) {
    return v ? QString::number(*v, 'g', digits) : QStringLiteral("–");
}

// Four significant digits: 1234.56 reads "1235", and 12345.6 reads "1.235e+04".
QString hours(double h) {
    return QString::number(h, 'g', 4);
}

} // namespace

LiveFiguresTable::LiveFiguresTable(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("life_figures"));
    setAccessibleName(QStringLiteral("Live figures"));
    QStringList headers{QStringLiteral("Pixel"), QStringLiteral("State"), QStringLiteral("L/L0"),
                        QStringLiteral("Current (A)"), QStringLiteral("Voltage (V)")};
    for (int percent : LifetimeFigures::kPercents)
        headers << QStringLiteral("LT%1 (h)").arg(percent);
    setColumnCount(int(headers.size()));
    setHorizontalHeaderLabels(headers);
    verticalHeader()->setVisible(false);
    // Every figure shown whole (a projection with its interval is the widest); the pixel column
    // takes what room is left.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This must follow the call for all sections, which would otherwise set the pixel column back
    // to fitting its contents.
    horizontalHeader()->setSectionResizeMode(ColPixel, QHeaderView::Stretch);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("* projected from the stretched-exponential fit; *! more than 6 times the "
                              "test's duration"));
}

// With a 24 px header, 30 px rows and a 1 px frame the height is 24 + 120 + 2 + 2 = 148 px.
QSize LiveFiguresTable::sizeHint() const {
    // Room for the header and four rows; more scroll.
    return {QTableWidget::sizeHint().width(), horizontalHeader()->sizeHint().height() +
                                                  4 * verticalHeader()->defaultSectionSize() +
                                                  2 * frameWidth() + 2};
}

QString LiveFiguresTable::ltText(const std::optional<LifetimeFigures::Lifetime>& lt) {
    if (!lt)
        return QStringLiteral("–");
    if (lt->withheld || !lt->hours)
        return QStringLiteral("withheld");
    // A projection of 1234.56 h with limits 1100 and 1400 reads "1235 * (1100–1400)", or with "*!"
    // when beyondCap() holds. The interval needs both limits.
    QString text = hours(*lt->hours);
    if (lt->extrapolated) {
        text += lt->beyondCap() ? QStringLiteral(" *!") : QStringLiteral(" *");
        if (lt->low && lt->high)
            text += QStringLiteral(" (%1–%2)").arg(hours(*lt->low), hours(*lt->high));
    } else if (lt->coarse.value_or(false)) {
        text += QStringLiteral(" ~");
    }
    return text;
}

QString LiveFiguresTable::ltTip(const std::optional<LifetimeFigures::Lifetime>& lt) {
    if (!lt)
        return QStringLiteral("Not reached, and no projection yet");
    if (lt->withheld)
        return *lt->withheld;
    if (lt->extrapolated)
        return QStringLiteral("Projected from the fit, with its 95 % interval");
    if (lt->coarse.value_or(false))
        return QStringLiteral("Reached between rows far apart");
    return QStringLiteral("Reached");
}

void LiveFiguresTable::showPixels(const QList<StatusSnapshot::Pixel>& pixels) {
    // Shrinking deletes the surplus rows with their items; growing adds rows whose cells are still
    // null, which the helper below fills.
    setRowCount(int(pixels.size()));
    const auto set = [this](int row, int column, const QString& text, const QString& tip = {}) {
        QTableWidgetItem* cell = item(row, column);
        if (!cell) {
            cell = new QTableWidgetItem;
            cell->setTextAlignment(column <= ColState ? Qt::AlignLeft | Qt::AlignVCenter
                                                      : Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item from here on.
            setItem(row, column, cell);
        }
        if (cell->text() != text)
            cell->setText(text);
        // Set on every pass, so a reason that no longer applies is cleared by the empty default.
        cell->setToolTip(tip);
    };
    for (int row = 0; row < pixels.size(); ++row) {
        const StatusSnapshot::Pixel& p = pixels[row];
        set(row, ColPixel, QStringLiteral("Pixel %1").arg(p.pixel));
        set(row, ColState, p.reason.isEmpty() ? p.state : QStringLiteral("%1 (%2)").arg(p.state, p.reason),
            p.reason);
        set(row, ColLOverL0, value(p.l_over_l0));
        set(row, ColCurrent, value(p.current));
        set(row, ColVoltage, value(p.voltage));
        for (int i = 0; i < int(p.lt.size()); ++i)
            set(row, ColFirstLt + i, ltText(p.lt[std::size_t(i)]), ltTip(p.lt[std::size_t(i)]));
    }
}
