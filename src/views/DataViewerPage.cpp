/*
 * Builds one tab of the data viewer and keeps its three views of the same files in step: check
 * boxes, plot curves and figures table. A file is known by its index, which is its position in the
 * check box list and in the plot alike, so files are added in one order and replaced in place. The
 * table arrives ready computed through setTable, which fills the widget and keeps a copy for the
 * clipboard. Changed options and a chosen save path leave as signals; nothing is recomputed or
 * written to disk here.
 */
#include "views/DataViewerPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "plots/PlotMenu.h"
#include "util/ZelvanWidgets.h"
#include "views/DataViewerPlot.h"

namespace {

QString kindName(DataKind kind) {
    return kind == DataKind::Ivl ? QStringLiteral("IVL") : QStringLiteral("Lifetime");
}

// Builds the tooltip from up to three lines. A withheld reason takes precedence over the
// projection marks and also suppresses the interval, while the coarse remark is added
// independently of both. A plain cell yields an empty string, for which Qt shows no tooltip.
QString cellTip(const FigureTable::Cell& cell) {
    QStringList tips;
    if (!cell.withheld.isEmpty())
        tips << QStringLiteral("Withheld (%1): the fit cannot vouch for a projection here.")
                    .arg(cell.withheld);
    else if (cell.mark == FigureTable::Mark::Projected)
        tips << QStringLiteral("Projected from the stretched-exponential fit");
    else if (cell.mark == FigureTable::Mark::BeyondCap)
        tips << QStringLiteral("Projected from the fit beyond %1 times the test's duration")
                    .arg(LifetimeFigures::kProjectionCap);
    // Both ends must be present; an interval with only one of them is not mentioned.
    if (cell.low && cell.high && cell.withheld.isEmpty())
        tips << QStringLiteral("95 % interval %1 to %2 h")
                    .arg(QString::number(*cell.low, 'g', 6), QString::number(*cell.high, 'g', 6));
    if (cell.coarse)
        tips << QStringLiteral("Read between two rows more than %1 % of L0 apart: a guess inside a big step")
                    .arg(LifetimeFigures::kCoarseStep * 100.0);
    return tips.join(QLatin1Char('\n'));
}

// One colour has to stand for several states, so the order of the tests decides: withheld, then
// beyond the cap, then coarse. A cell that is both beyond the cap and coarse is drawn red, and
// only its tooltip tells of the coarse reading.
QTableWidgetItem* cellItem(const FigureTable::Cell& cell) {
    auto* item = new QTableWidgetItem(FigureTable::displayText(cell));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(cellTip(cell));
    if (!cell.withheld.isEmpty()) {
        QFont font = item->font();
        font.setItalic(true);
        item->setFont(font);
        item->setForeground(QColor(0x5E, 0x5C, 0x64));
    } else if (cell.mark == FigureTable::Mark::BeyondCap) {
        item->setForeground(QColor(0xC0, 0x1C, 0x28));
    } else if (cell.coarse) {
        item->setForeground(QColor(0x9C, 0x5A, 0x00));
    }
    return item;
}

// A labelled box above the table; the label is the box's buddy and accessible name.
QHBoxLayout* optionRow(const QString& text, QWidget* box) {
    // Label and row are created without a parent; they get one when the caller adds the row to a
    // layout that belongs to a widget.
    auto* label = new QLabel(text);
    label->setBuddy(box);
    box->setAccessibleName(text);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(box);
    row->addStretch(1);
    return row;
}

} // namespace

// The kind decides which option box exists: the other pointer stays null, so code that uses
// turn_on_box or l0_rows_box must check the kind or the pointer first.
DataViewerPage::DataViewerPage(DataKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    plot = new DataViewerPlot(kind, this);
    // The lambda reads the members when it is called, so a later setSaveLocation takes effect
    // without registering again.
    plot->plot_menu->setSaveLocation([this] { return qMakePair(folder_, device_); });

    auto* files = new QGroupBox(this);
    auto* filesTitle = new QLabel(QStringLiteral("Files"), files);
    auto* fileArea = new QScrollArea(files);
    fileArea->setWidgetResizable(true);
    fileArea->setFrameShape(QFrame::NoFrame);
    auto* fileWidget = new QWidget(fileArea);
    file_list_ = new QVBoxLayout(fileWidget);
    // The stretch stays last in the list and pushes the check boxes to the top; addFile inserts in
    // front of it.
    file_list_->addStretch(1);
    fileArea->setWidget(fileWidget);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(filesTitle);
    filesLayout->addWidget(fileArea, 1);
    files->setMinimumWidth(180);

    figures = new QTableWidget(this);
    figures->setAccessibleName(QStringLiteral("%1 Figures").arg(kindName(kind)));
    figures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figures->setSelectionMode(QAbstractItemView::ExtendedSelection);
    figures->verticalHeader()->setVisible(false);
    figures->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    copy_button = new BlueButton(QStringLiteral("Copy Table"), this);
    save_button = new BlueButton(QStringLiteral("Save Table As..."), this);
    notes_label = new QLabel(this);
    notes_label->setWordWrap(true);
    warning_label = new QLabel(this);
    warning_label->setWordWrap(true);
    warning_label->setStyleSheet(QStringLiteral("color: #C01C28;"));
    warning_label->setVisible(false);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(plot, 1);
    topLayout->addWidget(files);

    auto* bottom = new QWidget(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_button);
    buttons->addWidget(save_button);
    buttons->addStretch(1);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    // Typing a number recomputes once, when it is entered, not at every digit.
    if (kind == DataKind::Ivl) {
        // Decimals and range are set before the value, because the box rounds and clamps a value
        // by the settings it has at that moment. The signal is connected last, so the starting
        // value emits no options_signal.
        turn_on_box = new QDoubleSpinBox(this);
        turn_on_box->setDecimals(3);
        turn_on_box->setRange(0.001, 1e6);
        turn_on_box->setValue(IvlFigures::kTurnOnLuminance);
        turn_on_box->setSuffix(QStringLiteral(" cd/m\u00B2"));
        turn_on_box->setKeyboardTracking(false);
        bottomLayout->addLayout(optionRow(QStringLiteral("Turn-on luminance"), turn_on_box));
        connect(turn_on_box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &DataViewerPage::options_signal);
    } else {
        l0_rows_box = new QSpinBox(this);
        // At least one row is required, so L0 is never asked for from zero rows.
        l0_rows_box->setRange(1, 1000000);
        l0_rows_box->setValue(1);
        l0_rows_box->setKeyboardTracking(false);
        bottomLayout->addLayout(optionRow(QStringLiteral("L0 from the first N rows"), l0_rows_box));
        connect(l0_rows_box, qOverload<int>(&QSpinBox::valueChanged), this, &DataViewerPage::options_signal);
    }
    bottomLayout->addWidget(figures, 1);
    bottomLayout->addLayout(buttons);
    bottomLayout->addWidget(notes_label);
    bottomLayout->addWidget(warning_label);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(top);
    splitter_->addWidget(bottom);
    // These factors guide how later height changes are shared out; the first split is set in
    // showEvent.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_);

    connect(copy_button, &QPushButton::clicked, this, &DataViewerPage::copyTable);
    connect(save_button, &QPushButton::clicked, this, &DataViewerPage::chooseTableFile);
}

void DataViewerPage::showEvent(QShowEvent* event) {
    // The plot takes two thirds of the height at first, the table with its notes the rest; the
    // table's own wish, every column of its rows, would take half of it.
    if (!sized_) {
        // Set once only, so hiding and showing the tab again keeps a split the user has dragged.
        sized_ = true;
        const int height = splitter_->height();
        // The second size is the remainder rather than a third, so that integer division loses no
        // pixel: a height of 100 gives 66 and 34.
        splitter_->setSizes({height * 2 / 3, height - height * 2 / 3});
    }
    QWidget::showEvent(event);
}

// The new check box and the plot's new file must get the same index, so every file has to be added
// through here and not to the plot directly. The box starts checked to match the plot, where a new
// file is shown.
void DataViewerPage::addFile(const QString& label, const PixelRecord& record) {
    auto* check = new QCheckBox(label);
    check->setAccessibleName(label);
    check->setChecked(true);
    const int index = static_cast<int>(file_checks.size());
    file_checks.append(check);
    // With two files present the stretch is at position 2; inserting there puts the third box
    // before it.
    file_list_->insertWidget(index, check);
    // Connected after setChecked, since a toggle at that point would reach the plot before it has
    // a file at this index. The index is captured by value, which holds because files are never
    // removed or reordered.
    connect(check, &QCheckBox::toggled, this, [this, index](bool on) { plot->setFileShown(index, on); });
    plot->addFile(label, record);
}

// The index must be that of a file already added. The check state is left alone, and so is the
// plot's shown flag, so a hidden file stays hidden after it is read again.
void DataViewerPage::replaceFile(int index, const QString& label, const PixelRecord& record) {
    file_checks.at(index)->setText(label);
    file_checks.at(index)->setAccessibleName(label);
    plot->replaceFile(index, label, record);
}

// Replaces the whole table. Column 0 holds the file's name and cell c goes into column c + 1, so
// the headers must include one for the name.
void DataViewerPage::setTable(const FigureTable::Table& table) {
    table_ = table;
    // Deletes the old items and headers but not the dimensions, which are set anew below.
    figures->clear();
    figures->setColumnCount(static_cast<int>(table.headers.size()));
    figures->setHorizontalHeaderLabels(table.headers);
    figures->setRowCount(static_cast<int>(table.rows.size()));
    QStringList warnings;
    for (int r = 0; r < table.rows.size(); ++r) {
        const FigureTable::Row& row = table.rows.at(r);
        auto* name = new QTableWidgetItem(row.name);
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        figures->setItem(r, 0, name);
        for (int c = 0; c < row.cells.size(); ++c)
            figures->setItem(r, c + 1, cellItem(row.cells.at(c)));
        if (!row.beyond_cap.isEmpty())
            warnings << QStringLiteral("%1: %2 projected beyond %3 times the test's duration.")
                            .arg(row.name, row.beyond_cap.join(QStringLiteral(", ")))
                            .arg(LifetimeFigures::kProjectionCap);
    }
    // Notes and warnings are hidden when they are empty, so that they take no room under the
    // table.
    const QStringList notes = FigureTable::markNotes(table);
    notes_label->setText(notes.join(QLatin1Char('\n')));
    notes_label->setVisible(!notes.isEmpty());
    warning_label->setText(
        warnings.isEmpty() ? QString() : QStringLiteral("Warning: ") + warnings.join(QLatin1Char(' ')));
    warning_label->setVisible(!warnings.isEmpty());
}

void DataViewerPage::setSaveLocation(const QString& folder, const QString& device) {
    folder_ = folder;
    device_ = device;
}

// Takes the stored table and not the widget's items, so the selection and the rounding on display
// play no part.
void DataViewerPage::copyTable() {
    QApplication::clipboard()->setText(FigureTable::tabSeparated(table_));
}

void DataViewerPage::chooseTableFile() {
    // An empty path is tested separately because QDir takes it for the working directory, which
    // would pass the exists test.
    const QString folder = folder_.isEmpty() || !QDir(folder_).exists() ? QDir::homePath() : folder_;
    // Without a device label the name would begin with a space; trimming leaves "IVL Figures.csv".
    const QString name = QStringLiteral("%1 %2 Figures.csv").arg(device_, kindName(kind_)).trimmed();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Table"), QDir(folder).filePath(name), QStringLiteral("CSV file (*.csv)"));
    // The path is empty when the user cancels, and then nothing is emitted.
    if (!path.isEmpty())
        emit save_table_signal(kind_, path);
}
