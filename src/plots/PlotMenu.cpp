/*
 * Runs a plot's context menu: copying and saving its picture, and switching its y axes between
 * linear and logarithmic. The dialog path (saveAs) and the direct one (saveTo) meet in write,
 * which renders on the GUI thread, writes on a pool thread and returns to the GUI thread in
 * report, where saved_signal is emitted. A cancelled dialog ends before write and emits nothing.
 */
#include "plots/PlotMenu.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>

#include "plots/DoubleYPlot.h"
#include "plots/PlotExport.h"

// The plot is the parent of both this object and the menu, so it deletes them and plot_ needs no
// guard.
PlotMenu::PlotMenu(DoubleYPlot* plot, const QString& what)
    : QObject(plot), plot_(plot), what_(what), menu_(new QMenu(plot)) {
    copy_action = menu_->addAction(QStringLiteral("Copy Plot"));
    save_action = menu_->addAction(QStringLiteral("Save Plot As..."));
    save_large_action = menu_->addAction(QStringLiteral("Save Plot As Large PNG..."));
    menu_->addSeparator();
    log_left_action = menu_->addAction(QStringLiteral("Logarithmic Primary Axis"));
    log_right_action = menu_->addAction(QStringLiteral("Logarithmic Secondary Axis"));
    for (QAction* action : {log_left_action, log_right_action})
        action->setCheckable(true);

    connect(copy_action, &QAction::triggered, this, [this] { PlotExport::copyToClipboard(plot_); });
    connect(save_action, &QAction::triggered, this, [this] { saveAs(false); });
    connect(save_large_action, &QAction::triggered, this, [this] { saveAs(true); });
    connect(log_left_action, &QAction::toggled, this, [this](bool on) { setLogarithmic(true, on); });
    connect(log_right_action, &QAction::toggled, this, [this](bool on) { setLogarithmic(false, on); });

    const QSettings settings;
    // Restored after the connections are made, so that a stored true fires toggled and reaches the
    // axis through setLogarithmic. A stored false equals the action's initial state, fires nothing
    // and leaves the axis as it was.
    log_left_action->setChecked(settings.value(settingsKey(true), false).toBool());
    log_right_action->setChecked(settings.value(settingsKey(false), false).toBool());

    // Without this policy the widget would not emit customContextMenuRequested.
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(plot_->mapToGlobal(pos)); });
}

QString PlotMenu::settingsKey(bool left) const {
    // "IVL" and the left axis give "plots/IVL/primary_logarithmic"; changing the pattern would
    // orphan the choices already stored.
    return QStringLiteral("plots/%1/%2_logarithmic").arg(what_, left ? "primary" : "secondary");
}

void PlotMenu::setLogarithmic(bool left, bool on) {
    plot_->setLogarithmic(left ? plot_->yAxis : plot_->yAxis2, on);
    QSettings().setValue(settingsKey(left), on);
}

void PlotMenu::setSaveLocation(std::function<QPair<QString, QString>()> location) {
    location_ = std::move(location);
}

QString PlotMenu::proposedPath() const {
    QString directory;
    QString device;
    if (location_) {
        const QPair<QString, QString> location = location_();
        directory = location.first;
        device = location.second;
    }
    if (directory.isEmpty() || !QDir(directory).exists())
        directory = QDir::homePath();
    // An empty device leaves a leading space, as in " IVL.png", which trimmed() removes.
    return QDir(directory).filePath(PlotExport::proposedFileName(device, what_).trimmed());
}

void PlotMenu::saveAs(bool large) {
    int width = 0;
    if (large) {
        bool ok = false;
        // Further down a width of 0 means "as shown", so the lower bound is kept at 1 or more.
        const int shown = std::max(1, plot_->width());
        // A plot 800 pixels wide is offered 3000 and one 1200 wide 3600; the shown width is the
        // minimum.
        width = QInputDialog::getInt(plot_, QStringLiteral("Save Plot As Large PNG"),
                                     QStringLiteral("Width in pixels:"), std::max(3 * shown, 3000), shown,
                                     20000, 100, &ok);
        if (!ok)
            return;
    }
    QString filter = QStringLiteral("PNG image (*.png)");
    QString path = QFileDialog::getSaveFileName(plot_, QStringLiteral("Save Plot"), proposedPath(),
                                                large ? filter : PlotExport::fileFilter(), &filter);
    if (path.isEmpty())
        return;
    // A typed name without a known extension becomes a PNG: "run.v2" turns into "run.v2.png".
    if (large && !PlotExport::formatOf(path))
        path += QStringLiteral(".png");
    write(path, width, true);
}

void PlotMenu::saveTo(const QString& path, int width) {
    write(path, width, false);
}

void PlotMenu::write(const QString& path, int width, bool warn) {
    const std::optional<PlotExport::Format> format = PlotExport::formatOf(path);
    if (!format) {
        // save() finds no format either and returns before drawing, so this call just supplies the
        // error text, reported at once without a thread.
        report(path, PlotExport::save(plot_, path, width), warn);
        return;
    }
    // Drawing needs the widgets, so it happens here; the disk may be slow, so writing does not.
    const QByteArray bytes = PlotExport::render(plot_, *format, width);
    // The menu can be destroyed while the file is being written. The pool task only carries this
    // guarded pointer along; it is tested in the queued call, on the thread where the menu lives.
    QPointer<PlotMenu> self(this);
    QThreadPool::globalInstance()->start([self, path, bytes, warn] {
        const QString problem = PlotExport::writeFile(path, bytes);
        // The application object is the target because it does not depend on the menu and belongs
        // to the GUI thread, where report may open a message box.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, problem, warn] {
                if (self)
                    self->report(path, problem, warn);
            },
            Qt::QueuedConnection);
    });
}

void PlotMenu::report(const QString& path, const QString& problem, bool warn) {
    // After saveTo the signal alone tells of a problem; after a dialog the user closes the warning
    // first, and then the signal follows.
    if (warn && !problem.isEmpty())
        QMessageBox::warning(plot_, QStringLiteral("Save Plot"), problem);
    emit saved_signal(path, problem);
}
