// Soak run of the real main window against quarvel-sim: a single-pixel lifetime test at interval 0
// (a cycle as fast as the instrument answers) with automatic saving, for a given time. Every minute
// it prints the cycles so far, the resident memory and the event-loop lateness of a precise 5 ms
// timer over that minute; at the end the totals, the peak and final memory and whether the file
// holds a row for every cycle. Memory should stay flat once the first minutes have filled the
// caches: what grows is the plot's own data (two values per cycle) and nothing else.
//
// Usage: bench_soak [minutes] (default 20). Offscreen unless QT_QPA_PLATFORM is set. Reads memory
// from /proc/self/status (Linux).
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include "BenchWindowSetup.h"
#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "gui/InstrumentQueries.h"
#include "gui/MainWindow.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"

namespace {

// "VmRSS" (now) or "VmHWM" (peak) in MiB.
double memoryMiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5))];
}

int rowsIn(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) - 1 : -1;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir sandbox;
    if (!BenchWindowSetup::enter(sandbox))
        return 1;
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    QApplication app(argc, argv);
    WindowTestSetup::identify();

    SimulatorFixture sim;
    if (!BenchWindowSetup::startSimulator(sim))
        return 1;
    const QString data = BenchWindowSetup::runsFolder(sandbox);

    MainWindow window;
    LifetimeView& life = *window.mainView()->lifetime_view;
    BenchWindowSetup::giveAddress(window, sim.address());

    for (int i = 0; i < life.life_device->pixel_boxes.size(); ++i)
        life.life_device->pixel_boxes[i]->setChecked(i == 0);
    life.life_settings->interval_box->setMinimum(0.0);
    life.life_settings->interval_box->setValue(0.0);
    life.life_settings->duration_box->setValue(1000.0);
    life.life_settings->hold_v_box->setValue(3.0);
    life.life_save->auto_save_on->setChecked(true);
    life.life_save->directory_box->setText(data);
    life.life_save->device_box->setText(QStringLiteral("Soak"));
    const QString file = QDir(data).filePath(QStringLiteral("Soak Pixel 1 Lifetime.csv"));

    int cycles = 0;
    QObject::connect(window.lifePresenter(), &MeasurementPresenter::run_data_signal, [&cycles] { ++cycles; });
    std::vector<double> minute;
    std::vector<double> all;
    QElapsedTimer clock;
    double last = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        minute.push_back(std::max(0.0, now - last - 5.0));
        last = now;
    });

    std::printf("%6s %9s %10s %9s %9s %9s\n", "minute", "cycles", "RSS MiB", "p50 ms", "p99 ms", "max ms");
    std::fflush(stdout);
    const double startMiB = memoryMiB("VmRSS:");
    clock.start();
    probe.start();
    life.life_controls->start_btn->click();
    for (int m = 1; m <= minutes; ++m) {
        TestSupport::waitFor([&] { return clock.elapsed() >= qint64(m) * 60000; }, std::chrono::minutes(2));
        std::printf("%6d %9d %10.1f %9.2f %9.2f %9.2f\n", m, cycles, memoryMiB("VmRSS:"),
                    percentile(minute, 50), percentile(minute, 99),
                    minute.empty() ? 0.0 : *std::max_element(minute.begin(), minute.end()));
        std::fflush(stdout);
        all.insert(all.end(), minute.begin(), minute.end());
        minute.clear();
    }
    life.life_controls->stop_btn->click();
    TestSupport::waitFor(
        [&] { return !window.lifePresenter()->running() && window.threadPool()->activeThreadCount() == 0; },
        std::chrono::seconds(60));
    window.lifePresenter()->finishWriting();
    probe.stop();
    all.insert(all.end(), minute.begin(), minute.end());

    std::printf("\n%d cycles in %d min (%.1f per second); rows in the file: %d\n", cycles, minutes,
                cycles / (minutes * 60.0), rowsIn(file));
    std::printf("memory: %.1f MiB before the run, %.1f MiB final, %.1f MiB peak\n", startMiB,
                memoryMiB("VmRSS:"), memoryMiB("VmHWM:"));
    std::printf("event-loop lateness over the run: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n",
                percentile(all, 50), percentile(all, 99),
                all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()), all.size());
    return rowsIn(file) == cycles ? 0 : 1;
}
