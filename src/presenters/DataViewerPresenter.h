#pragma once

#include <atomic>
#include <memory>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include "analysis/FigureTable.h"
#include "analysis/FileAnalysis.h"

class DataViewer;

// Opens data files in the data viewer: reads and analyses them on a thread of its own, so the
// window stays responsive while a long lifetime file is read, and hands each file's curves and
// the tables of figures to the viewer as they arrive. A file opened again replaces its earlier
// reading (a running lifetime test's file shows its new rows). Files that cannot be read, and
// lines left out, are reported together once all files of an opening are read.
class DataViewerPresenter : public QObject {
    Q_OBJECT
public:
    explicit DataViewerPresenter(DataViewer* view, QObject* parent = nullptr);
    ~DataViewerPresenter() override;

    void open(const QStringList& paths);
    // True while files are being read.
    bool busy() const { return pending_ > 0; }
    const QList<FileAnalysis>& files(DataKind kind) const { return kind == DataKind::Ivl ? ivl_ : lifetime_; }
    FigureTable::Table table(DataKind kind) const;

signals:
    // All files of an opening are read and shown.
    void opened_signal();
    // A table was written (problem empty) or could not be (the problem).
    void table_saved_signal(const QString& path, const QString& problem);

private:
    void onRead(const FileAnalysis& file);
    // Shows the files read since the last time, and their tables.
    void showArrived();
    void show(const FileAnalysis& file);
    void onOpeningDone(const QStringList& problems);
    void refreshTables();
    void saveTable(DataKind kind, const QString& path);
    static QString label(const FileAnalysis& file);

    DataViewer* view_;
    QList<FileAnalysis> ivl_;
    QList<FileAnalysis> lifetime_;
    QList<FileAnalysis> arrived_; // read, not yet shown
    bool ivlChanged_ = false;
    bool lifetimeChanged_ = false;
    QTimer showTimer_;
    int pending_ = 0;
    // Set when the presenter goes: readings still running stop at their next file.
    std::shared_ptr<std::atomic<bool>> closing_;
    QThreadPool pool_;
};
