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
// lines left out, are reported together once all files of an opening are read. A change of what
// the figures are taken with (the pages' boxes) computes the figures of the files again, on the
// same thread: a fit through a million rows takes a while.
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
    const AnalysisOptions& options() const { return options_; }

signals:
    // All files of an opening are read and shown.
    void opened_signal();
    // The figures computed again after a change of options are in the tables.
    void figures_signal();
    // A table was written (problem empty) or could not be (the problem).
    void table_saved_signal(const QString& path, const QString& problem);

private:
    // Counts the changes of the options of each kind of file: figures taken with older options
    // are taken again.
    struct Generations {
        quint64 ivl = 0;
        quint64 lifetime = 0;
        quint64 of(DataKind kind) const { return kind == DataKind::Ivl ? ivl : lifetime; }
    };
    // A file read with the options of the given generations.
    struct Arrived {
        FileAnalysis file;
        Generations generation;
    };
    void onRead(const FileAnalysis& file, Generations generation);
    void onOptionsChanged(DataKind kind);
    // Figures anew for the files, with the current options, off the window's thread.
    void reanalyse(QList<FileAnalysis> files);
    void onReanalysed(const QList<FileAnalysis>& files, Generations generation);
    int indexOf(const QList<FileAnalysis>& list, const QString& path) const;
    // Shows the files read since the last time, a few at each turn of the event loop, then their
    // tables.
    void showArrived();
    void show(const FileAnalysis& file);
    void onOpeningDone(const QStringList& problems);
    void refreshTables();
    void saveTable(DataKind kind, const QString& path);
    static QString label(const FileAnalysis& file);

    DataViewer* view_;
    QList<FileAnalysis> ivl_;
    QList<FileAnalysis> lifetime_;
    QList<Arrived> arrived_;    // read, not yet shown
    QList<FileAnalysis> stale_; // shown, read with older options
    // The problems of each opening whose files are all read, until they are all shown.
    QList<QStringList> finished_;
    AnalysisOptions options_;
    Generations generation_;
    bool ivlChanged_ = false;
    bool lifetimeChanged_ = false;
    QTimer showTimer_;
    int pending_ = 0;
    // Set when the presenter goes: readings still running stop at their next file.
    std::shared_ptr<std::atomic<bool>> closing_;
    QThreadPool pool_;
};
