/*
 * Shows the window for viewing saved measurements, with one tab for IVL data and one for lifetime
 * data. Files arrive either through the file dialog or by drag and drop, and both ways end in
 * open_signal with a list of local paths; nothing is read here. Whoever handles that signal can
 * reach the tabs through page() and report back through setStatus() and showProblems(). Neither
 * dialog blocks the caller.
 */
#include "views/DataViewer.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "util/ZelvanWidgets.h"
#include "views/DataViewerPage.h"

namespace {

// The local files among dropped URLs.
QStringList localFiles(const QMimeData* mime) {
    // Keeps the order of the drop and skips remote URLs, so a file and a web link dropped together
    // give one path. Only the URL is examined: a folder passes too, and the file need not be a
    // CSV.
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

// Qt::Window makes this a window of its own even when it has a parent, which still owns it.
DataViewer::DataViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("data_viewer"));
    setWindowTitle(QStringLiteral("Data Viewer"));
    setWindowIcon(QIcon(QStringLiteral(":/zelvan-icon")));
    setAcceptDrops(true);
    resize(1280, 900);

    open_button = new BlueButton(QStringLiteral("Open Data Files..."), this);
    open_button->setObjectName(QStringLiteral("open_button"));
    status_label = new QLabel(this);
    status_label->setVisible(false);
    tabs = new QTabWidget(this);
    ivl_page = new DataViewerPage(DataKind::Ivl, tabs);
    lifetime_page = new DataViewerPage(DataKind::Lifetime, tabs);
    tabs->addTab(ivl_page, QStringLiteral("IVL"));
    tabs->addTab(lifetime_page, QStringLiteral("Lifetime"));

    auto* top = new QHBoxLayout;
    top->addWidget(open_button);
    top->addWidget(status_label);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tabs, 1);

    connect(open_button, &QPushButton::clicked, this, &DataViewer::chooseFiles);
}

// Any kind other than Ivl gets the lifetime page, so a new DataKind needs a branch here.
DataViewerPage* DataViewer::page(DataKind kind) const {
    return kind == DataKind::Ivl ? ivl_page : lifetime_page;
}

// Both dialogs delete themselves on closing, so callers should ask again rather than keep the
// pointer.
QMessageBox* DataViewer::problemDialog() const {
    return problem_dialog_.data();
}

QFileDialog* DataViewer::fileDialog() const {
    return file_dialog_.data();
}

// Starts in the folder of the last pick, or in the home directory when there was none or that
// folder no longer exists.
void DataViewer::chooseFiles() {
    // One dialog at a time; a closed one may not have been deleted yet.
    if (file_dialog_ && file_dialog_->isVisible()) {
        file_dialog_->raise();
        return;
    }
    // Qt's own dialog, so it behaves alike everywhere; window-modal, so the main window keeps
    // running while it is open.
    auto* dialog = new QFileDialog(this, QStringLiteral("Open Data Files"),
                                   folder_.isEmpty() || !QDir(folder_).exists() ? QDir::homePath() : folder_,
                                   QStringLiteral("Data files (*.csv);;All files (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        if (!paths.isEmpty()) {
            // Remembered for the next dialog: picking "/data/a/x.csv" stores "/data/a". Files that
            // are dropped leave it unchanged.
            folder_ = QFileInfo(paths.front()).absolutePath();
            emit open_signal(paths);
        }
    });
    file_dialog_ = dialog;
    // Returns at once; the choice arrives later through filesSelected, and cancelling emits
    // nothing.
    dialog->open();
}

// An empty text hides the label.
void DataViewer::setStatus(const QString& text) {
    status_label->setText(text);
    status_label->setVisible(!text.isEmpty());
}

// At most one problem box is kept: a new call closes the previous one instead of stacking another.
// The problems are joined by blank lines into one text, and an empty list would still open a box.
void DataViewer::showProblems(const QString& title, const QStringList& problems) {
    if (problem_dialog_) {
        // close() takes the old box off the screen now, while its deletion waits for the event
        // loop. A second deletion request for the same object does no harm.
        problem_dialog_->close();
        problem_dialog_->deleteLater();
    }
    auto* dialog = new QMessageBox(QMessageBox::Warning, title, problems.join(QStringLiteral("\n\n")),
                                   QMessageBox::Ok, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setWindowModality(Qt::NonModal);
    problem_dialog_ = dialog;
    dialog->show();
}

// A drag without any local file is not accepted, so the cursor shows that it cannot be dropped
// here.
void DataViewer::dragEnterEvent(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DataViewer::dropEvent(QDropEvent* event) {
    // Filtered again because an accepted drag may mix local files with other URLs; only the local
    // paths are passed on.
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit open_signal(paths);
}
