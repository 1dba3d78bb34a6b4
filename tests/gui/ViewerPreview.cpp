// Not a test: the main window with its data viewer open on saved data files, for the viewer set
// of scripts/screenshots.sh; held until the process is ended.
//   viewer_preview ivl|lifetime <ready file> FILE...
// The viewer opens maximised on the given tab, the primary axis of the IVL tab logarithmic; the
// ready file is written once the files are shown and painted.
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include "WindowTestSetup.h"
#include "gui/MainWindow.h"
#include "plots/PlotMenu.h"
#include "presenters/DataViewerPresenter.h"
#include "presenters/MenuBarPresenter.h"
#include "util/ZelvanRC.h"
#include "views/DataViewer.h"
#include "views/DataViewerPage.h"
#include "views/DataViewerPlot.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: viewer_preview ivl|lifetime <ready file> FILE...\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    WindowTestSetup::identify();
    app.setStyleSheet(ZelvanRC::styleSheet());
    const QStringList args = app.arguments();
    const bool lifetime = args.at(1) == QLatin1String("lifetime");
    const QString ready = args.at(2);
    const QStringList files = args.mid(3);

    MainWindow window;
    DataViewer* viewer = window.dataViewer();
    DataViewerPresenter* presenter = window.dataViewerPresenter();
    QObject::connect(presenter, &DataViewerPresenter::opened_signal, viewer, [&] {
        viewer->tabs->setCurrentWidget(viewer->page(lifetime ? DataKind::Lifetime : DataKind::Ivl));
        QTimer::singleShot(1500, viewer, [&] {
            QFile file(ready);
            file.open(QIODevice::WriteOnly);
        });
    });
    QTimer::singleShot(1000, &window, [&] {
        viewer->ivl_page->plot->plot_menu->log_left_action->setChecked(true);
        viewer->showMaximized();
        presenter->open(files);
    });
    return app.exec();
}
