// Not a test: a real run against a simulated test system, drawn on the plot view with its time
// left in a main window's status bar, held up for scripts/extras-screenshots.sh.
//   plot_run_preview ivl|lifetime ADDRESS [--log]
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>

#include "common/Records.h"
#include "gui/RunStatus.h"
#include "models/IVLMeasurement.h"
#include "models/LifeMeasurement.h"
#include "models/SettingsDefaults.h"
#include "util/ThreadWorker.h"
#include "views/IVLPlot.h"
#include "views/LifetimePlot.h"
#include "views/PlotMenu.h"

// Builds the plot, settings and worker for the chosen kind of run, connects the worker's signals
// to the plot and the status bar, and only then starts it on a thread pool. The measurement runs
// on the pool's thread while the event loop draws its records. When the loop ends, the models are
// told to stop and the pool is waited for before the locals go away.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The records travel from the pool's thread to the GUI thread in queued signals, which can
    // carry only types known to Qt's meta-type system.
    qRegisterMetaType<ErrorReport>();
    qRegisterMetaType<PixelRecord>();
    qRegisterMetaType<CycleRecord>();
    const QStringList args = app.arguments();
    // The program's own name is the first argument, so a kind and an address make three.
    if (args.size() < 3)
        return 2;
    // Any word other than "ivl" selects the lifetime run.
    const bool sweep = args.at(1) == QLatin1String("ivl");
    const QString address = args.at(2);
    // Set before either plot is constructed below.
    DoubleYPlot::setPlotDefaults(QColor(Qt::white), QColor(0x15, 0x16, 0x17));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zelvan Quarvel"));
    RunStatus status(window.statusBar());
    QThreadPool pool;
    IVLMeasurement ivlModel;
    LifeMeasurement lifeModel;
    Worker* worker = nullptr;
    SettingsDict settings;
    if (sweep) {
        auto* plot = new IVLPlot();
        window.setCentralWidget(plot);
        plot->plot_menu->log_left_action->setChecked(args.contains(QStringLiteral("--log")));
        settings = SettingsDefaults::initialCharacterisation();
        settings.set("SYSTEM", "address", address);
        settings.set("IVL", "end_v", 6.0);
        settings.set("IVL", "inc_v", 0.1);
        settings.set("IVL", "settle_time", 0.1);
        settings.set("DEVICE", "pixel_list", QList<int>{2, 5, 7, 8});
        // The same pixels as in "pixel_list" above; the two lists have to be changed together.
        plot->resetPlot({2, 5, 7, 8}, true);
        // The lambda holds the model by reference, so the model must outlive the worker's run; see
        // the wait at the end of main.
        worker =
            new Worker([&ivlModel](const SettingsDict& s, const MessageCallback& m, const DataCallback& d,
                                   const NextCallback& n) { return ivlModel.measurement(s, m, d, n); },
                       settings);
        QObject::connect(worker->workerSignals(), &WorkerSignals::next_signal, plot, &IVLPlot::addCurve);
        // With the plot as context object, the lambda runs in the plot's thread although the
        // signal comes from the pool's, so the widget is touched only from the GUI thread.
        QObject::connect(worker->workerSignals(), &WorkerSignals::measdata, plot,
                         [plot](const QVariant& r) { plot->updatePlot(r.value<PixelRecord>()); });
    } else {
        auto* plot = new LifetimePlot();
        window.setCentralWidget(plot);
        settings = SettingsDefaults::initialLifetime();
        settings.set("SYSTEM", "address", address);
        settings.set("LIFETIME", "duration", 100.0);
        settings.set("LIFETIME", "interval", 0.02);
        settings.set("LIFETIME", "hold_v", 4.0);
        settings.set("DEVICE", "pixel_list", QList<int>{3});
        plot->resetPlot({3});
        worker =
            new Worker([&lifeModel](const SettingsDict& s, const MessageCallback& m, const DataCallback& d,
                                    const NextCallback& n) { return lifeModel.measurement(s, m, d, n); },
                       settings);
        // A lifetime run delivers CycleRecord, not PixelRecord. QVariant::value() with the wrong
        // type would yield a default-constructed record instead of an error.
        QObject::connect(worker->workerSignals(), &WorkerSignals::measdata, plot,
                         [plot](const QVariant& r) { plot->updatePlot(r.value<CycleRecord>()); });
    }
    // Connected before the worker starts, so that no early signal is lost. The trailing underscore
    // is needed because "signals" is a Qt macro.
    WorkerSignals* signals_ = worker->workerSignals();
    QObject::connect(signals_, &WorkerSignals::next_signal, &status, &RunStatus::next);
    QObject::connect(signals_, &WorkerSignals::measdata, &status, &RunStatus::data);
    QObject::connect(signals_, &WorkerSignals::finished, &status, &RunStatus::runFinished);
    window.resize(1400, 900);
    window.show();
    // Comes before pool.start(), so the status bar knows the kind of run and its settings before
    // the first record can arrive.
    status.runStarted(sweep ? RunProgress::Kind::Sweep : RunProgress::Kind::Lifetime, settings);
    pool.start(worker);
    const int code = app.exec();
    // Only one of the models has run; telling both saves a second branch on the kind.
    ivlModel.setStop();
    lifeModel.setStop();
    // The models are declared after the pool and so are destroyed before it. Leaving the wait to
    // the pool's destructor would let the worker go on using a model that is already gone.
    pool.waitForDone();
    return code;
}
