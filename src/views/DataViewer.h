#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "analysis/DataFile.h"

class BlueButton;
class DataViewerPage;
class QFileDialog;
class QLabel;
class QMessageBox;
class QTabWidget;

// The data viewer window: saved IVL and lifetime data files side by side in two tabs ("IVL",
// "Lifetime"), each with the files' curves and the table of their figures. Files come from
// "Open Data Files..." (a file dialog that takes several at once) or are dropped onto the window;
// the window asks its presenter to open them (open_signal) and shows what it is given.
class DataViewer : public QWidget {
    Q_OBJECT
public:
    explicit DataViewer(QWidget* parent = nullptr);

    DataViewerPage* page(DataKind kind) const;
    // Shows the file dialog (non-native, several files at once); chosen files go to open_signal.
    void chooseFiles();
    // A line under the tabs while files are read ("Reading 3 files..."); empty hides it.
    void setStatus(const QString& text);
    // Files that could not be opened and lines left out, in one message that does not block the
    // window; it replaces the previous one.
    void showProblems(const QString& title, const QStringList& problems);
    QMessageBox* problemDialog() const;
    QFileDialog* fileDialog() const;
    // The folder the file dialog opens in.
    void setFolder(const QString& folder) { folder_ = folder; }

    QTabWidget* tabs;
    DataViewerPage* ivl_page;
    DataViewerPage* lifetime_page;
    BlueButton* open_button;
    QLabel* status_label;

signals:
    void open_signal(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<QMessageBox> problem_dialog_;
    QPointer<QFileDialog> file_dialog_;
    QString folder_;
};
