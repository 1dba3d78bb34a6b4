/*
 * Reads and analyses files on the single thread of pool_ and hands each result back by a queued
 * call, so the lists, counters and pages are touched only on the presenter's own thread. A file
 * passes from onRead() into arrived_, then through showArrived() into ivl_ or lifetime_ and its
 * page, and the tables follow once arrived_ is empty. pending_ counts the openings and
 * recomputations still under way, and generation_ tells figures of the current options from older
 * ones.
 */
#include "presenters/DataViewerPresenter.h"

#include <utility>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>

#include "views/DataViewer.h"
#include "views/DataViewerPage.h"

namespace {

// Resolves links and relative parts, so that two spellings of one path compare equal. The
// canonical path is empty for a file that no longer exists, and the absolute path then stands in.
QString sameFile(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

constexpr int kShowInterval = 100; // ms
// Files whose curves join the plot in one turn of the event loop: a hundred at once would hold the
// window for tens of milliseconds.
constexpr int kShownAtOnce = 25;

// Returns an empty string on success. QSaveFile writes to a temporary file and puts it in place on
// commit, so a failed write leaves an earlier file at the path as it was.
QString writeBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return QString();
}

} // namespace

DataViewerPresenter::DataViewerPresenter(DataViewer* view, QObject* parent)
    : QObject(parent), view_(view), closing_(std::make_shared<std::atomic<bool>>(false)) {
    // One opening at a time, in the order asked for; a large file is read by several threads.
    pool_.setMaxThreadCount(1);
    // Files read in a stream (a hundred sweeps) join the plots and tables a batch at a time, so
    // that the plots are not drawn again for every one of them.
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(kShowInterval);
    connect(&showTimer_, &QTimer::timeout, this, &DataViewerPresenter::showArrived);
    connect(view_, &DataViewer::open_signal, this, &DataViewerPresenter::open);
    for (DataKind kind : {DataKind::Ivl, DataKind::Lifetime}) {
        connect(view_->page(kind), &DataViewerPage::save_table_signal, this, &DataViewerPresenter::saveTable);
        connect(view_->page(kind), &DataViewerPage::options_signal, this,
                [this, kind] { onOptionsChanged(kind); });
    }
}

DataViewerPresenter::~DataViewerPresenter() {
    // The flag must be set before the wait: queued tasks then return at their first file, and the
    // wait lasts about as long as the file in hand. Waiting also keeps this object alive while a
    // task posts to it; calls still queued go with the object.
    closing_->store(true);
    pool_.waitForDone();
}

QString DataViewerPresenter::label(const FileAnalysis& file) {
    const QString text = file.data->name.label();
    return text.isEmpty() ? QFileInfo(file.path).fileName() : text;
}

// Built from pointers into the presenter's own list, which must not change until build() returns.
FigureTable::Table DataViewerPresenter::table(DataKind kind) const {
    QList<const FileAnalysis*> pointers;
    for (const FileAnalysis& file : files(kind))
        pointers << &file;
    return FigureTable::build(kind, pointers, false, &DataViewerPresenter::label);
}

void DataViewerPresenter::open(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    // Taken back in showArrived() once the files of this opening are shown, not when they are
    // read.
    ++pending_;
    view_->setStatus(paths.size() == 1
                         ? QStringLiteral("Reading %1...").arg(QFileInfo(paths.front()).fileName())
                         : QStringLiteral("Reading %1 files...").arg(paths.size()));
    QPointer<DataViewerPresenter> self(this);
    const std::shared_ptr<std::atomic<bool>> closing = closing_;
    const AnalysisOptions options = options_;
    // The task works on copies and reads no member. The generation travels with each file, so a
    // change of options during the reading is noticed when the file is shown.
    const Generations generation = generation_;
    pool_.start([self, closing, paths, options, generation] {
        QStringList problems;
        for (const QString& path : paths) {
            if (closing->load())
                return;
            FileAnalysis file = FileAnalysis::of(path, options);
            if (!file.ok())
                problems << file.error;
            else
                problems << file.data->notes;
            QMetaObject::invokeMethod(
                self.data(), [self, file, generation] { self->onRead(file, generation); },
                Qt::QueuedConnection);
        }
        // Queued calls to one object run in the order posted, so onOpeningDone() comes after the
        // last onRead() of this opening.
        QMetaObject::invokeMethod(
            self.data(), [self, problems] { self->onOpeningDone(problems); }, Qt::QueuedConnection);
    });
}

void DataViewerPresenter::onRead(const FileAnalysis& file, Generations generation) {
    if (!file.ok())
        return;
    arrived_.append({file, generation});
    // A running timer is not started again; otherwise a steady stream of files would keep pushing
    // the display back.
    if (!showTimer_.isActive())
        showTimer_.start(kShowInterval);
}

void DataViewerPresenter::showArrived() {
    // Also reached from onOpeningDone() and from its own queued call, when the timer may still be
    // running.
    showTimer_.stop();
    // May be 0, when no file of an opening could be read; the opening must still be finished
    // below.
    const int count = std::min(static_cast<int>(arrived_.size()), kShownAtOnce);
    // Read while the options changed: shown at once, their figures taken again.
    for (int i = 0; i < count; ++i) {
        show(arrived_.at(i).file);
        const DataKind kind = arrived_.at(i).file.data->kind;
        if (arrived_.at(i).generation.of(kind) != generation_.of(kind))
            stale_ << arrived_.at(i).file;
    }
    arrived_.erase(arrived_.begin(), arrived_.begin() + count);
    // With 60 files waiting, three turns show 25, 25 and 10. Only the last goes on to the tables
    // and the finished openings.
    if (!arrived_.isEmpty()) {
        // The rest on the next turn, after whatever else the window has to do.
        QMetaObject::invokeMethod(this, &DataViewerPresenter::showArrived, Qt::QueuedConnection);
        return;
    }
    refreshTables();
    if (!stale_.isEmpty())
        reanalyse(std::exchange(stale_, {}));
    // Openings whose files are all shown now.
    for (const QStringList& problems : std::exchange(finished_, {})) {
        // reanalyse() above has already raised pending_ when there were stale files, so the count
        // stays above zero here and its status text remains.
        if (--pending_ == 0)
            view_->setStatus(QString());
        if (!problems.isEmpty())
            view_->showProblems(QStringLiteral("Open Data Files"), problems);
        emit opened_signal();
    }
}

int DataViewerPresenter::indexOf(const QList<FileAnalysis>& list, const QString& path) const {
    const QString wanted = sameFile(path);
    for (int i = 0; i < list.size(); ++i)
        if (sameFile(list.at(i).path) == wanted)
            return i;
    return -1;
}

void DataViewerPresenter::onOptionsChanged(DataKind kind) {
    options_.turn_on_luminance = view_->ivl_page->turn_on_box->value();
    options_.lifetime.l0_rows = view_->lifetime_page->l0_rows_box->value();
    // Only this kind's count rises, so files of the other kind keep their figures. Files read but
    // not yet shown are missing from files(kind); showArrived() finds them by their older
    // generation.
    ++(kind == DataKind::Ivl ? generation_.ivl : generation_.lifetime);
    reanalyse(files(kind));
}

void DataViewerPresenter::reanalyse(QList<FileAnalysis> files) {
    if (files.isEmpty())
        return;
    ++pending_;
    view_->setStatus(QStringLiteral("Computing the figures..."));
    QPointer<DataViewerPresenter> self(this);
    const std::shared_ptr<std::atomic<bool>> closing = closing_;
    const AnalysisOptions options = options_;
    const Generations generation = generation_;
    // The files' data are shared, not copied: only their figures are computed again.
    pool_.start([self, closing, files = std::move(files), options, generation]() mutable {
        for (FileAnalysis& file : files) {
            if (closing->load())
                return;
            file.analyse(options);
        }
        QMetaObject::invokeMethod(
            self.data(), [self, files, generation] { self->onReanalysed(files, generation); },
            Qt::QueuedConnection);
    });
}

void DataViewerPresenter::onReanalysed(const QList<FileAnalysis>& files, Generations generation) {
    if (--pending_ == 0)
        view_->setStatus(QString());
    for (const FileAnalysis& file : files) {
        // After two quick changes from generation 3, the results marked 4 are skipped and those
        // marked 5 are taken.
        const DataKind kind = file.data->kind;
        // Figures of older options: newer ones are on their way.
        if (generation.of(kind) != generation_.of(kind))
            continue;
        QList<FileAnalysis>& list = kind == DataKind::Ivl ? ivl_ : lifetime_;
        // Looked up by path, as the list may have grown since the task began.
        const int index = indexOf(list, file.path);
        if (index < 0)
            continue;
        // Only the figures are taken over; the data already in the list stay.
        list[index].figures = file.figures;
        (kind == DataKind::Ivl ? ivlChanged_ : lifetimeChanged_) = true;
    }
    refreshTables();
    emit figures_signal();
}

void DataViewerPresenter::show(const FileAnalysis& file) {
    const DataKind kind = file.data->kind;
    QList<FileAnalysis>& list = kind == DataKind::Ivl ? ivl_ : lifetime_;
    DataViewerPage* page = view_->page(kind);
    const int index = indexOf(list, file.path);
    // The list and the page append and replace together, so one index serves both. This order must
    // be kept if files are ever removed or sorted.
    if (index >= 0) {
        list[index] = file;
        page->replaceFile(index, label(file), file.data->record);
    } else {
        list.append(file);
        page->addFile(label(file), file.data->record);
    }
    // The first file of a kind sets where its table is saved; later ones leave that alone.
    if (list.size() == 1) {
        page->setSaveLocation(QFileInfo(file.path).absolutePath(), file.data->name.device);
        view_->setFolder(QFileInfo(file.path).absolutePath());
    }
    view_->tabs->setCurrentWidget(page);
    (kind == DataKind::Ivl ? ivlChanged_ : lifetimeChanged_) = true;
}

// Rebuilds only the tables whose files or figures changed, once for a whole batch.
void DataViewerPresenter::refreshTables() {
    if (ivlChanged_)
        view_->page(DataKind::Ivl)->setTable(table(DataKind::Ivl));
    if (lifetimeChanged_)
        view_->page(DataKind::Lifetime)->setTable(table(DataKind::Lifetime));
    ivlChanged_ = lifetimeChanged_ = false;
}

// Shows what has arrived without waiting for the timer. The problems wait in finished_ until
// arrived_ is empty.
void DataViewerPresenter::onOpeningDone(const QStringList& problems) {
    finished_ << problems;
    showArrived();
}

void DataViewerPresenter::saveTable(DataKind kind, const QString& path) {
    // Made here because the lists belong to this thread; the task gets only the finished bytes and
    // the path.
    const QByteArray bytes = FigureTable::csv(table(kind));
    QPointer<DataViewerPresenter> self(this);
    // The disk may be slow or far away: written off the window's thread.
    QThreadPool::globalInstance()->start([self, path, bytes] {
        const QString problem = writeBytes(path, bytes);
        // The destructor does not wait for the global pool, so the presenter may be gone by now.
        // The call is posted to the application object, and self is tested on the thread that
        // would delete it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, problem] {
                if (!self)
                    return;
                if (!problem.isEmpty())
                    self->view_->showProblems(
                        QStringLiteral("Save Table"),
                        {QStringLiteral("The table could not be saved to %1: %2").arg(path, problem)});
                emit self->table_saved_signal(path, problem);
            },
            Qt::QueuedConnection);
    });
}
