#pragma once

#include <QList>
#include <QWidget>

#include "analysis/FigureTable.h"
#include "common/Records.h"

class BlueButton;
class DataViewerPlot;
class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QLabel;
class QSplitter;
class QTableWidget;
class QVBoxLayout;

// One tab of the data viewer, for one kind of file: the files' curves on the plot, a check box
// per file beside it that shows or hides the file's curves, and below them the table of the files'
// figures with "Copy Table" and "Save Table As...", the meaning of the table's marks and a warning
// for projections beyond the cap. Above the table, what the figures are taken with: the IVL tab's
// "Turn-on luminance", the lifetime tab's "L0 from the first N rows" (options_signal when changed).
class DataViewerPage : public QWidget {
    Q_OBJECT
public:
    explicit DataViewerPage(DataKind kind, QWidget* parent = nullptr);

    // A file's curves and check box; replaceFile puts a file read again in its place.
    void addFile(const QString& label, const PixelRecord& record);
    void replaceFile(int index, const QString& label, const PixelRecord& record);
    // The table, one row per file in the order of the files.
    void setTable(const FigureTable::Table& table);
    const FigureTable::Table& table() const { return table_; }
    // The folder and device label that the plot's and table's save dialogs start from.
    void setSaveLocation(const QString& folder, const QString& device);

    DataKind kind() const { return kind_; }
    // Asks where to save the table (CSV) and emits save_table_signal.
    void chooseTableFile();
    // The table as tab-separated text, every number in full, on the clipboard.
    void copyTable();

    DataViewerPlot* plot;
    QList<QCheckBox*> file_checks;
    QTableWidget* figures;
    BlueButton* copy_button;
    BlueButton* save_button;
    QLabel* notes_label;
    QLabel* warning_label;
    QDoubleSpinBox* turn_on_box = nullptr; // IVL tab, cd/m²
    QSpinBox* l0_rows_box = nullptr;       // lifetime tab

signals:
    void save_table_signal(DataKind kind, const QString& path);
    void options_signal();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSplitter* splitter_;
    bool sized_ = false;
    DataKind kind_;
    FigureTable::Table table_;
    QVBoxLayout* file_list_;
    QString folder_;
    QString device_;
};
