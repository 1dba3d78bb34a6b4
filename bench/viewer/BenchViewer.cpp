// Opening saved data files in the data viewer, from the request to the plot and the table shown:
// (1) 100 IVL files of a sweep to 6 V and back in 25 mV steps (481 rows each), (2) one lifetime
// file of 10^6 rows (a minute apart: a test of nearly two years), its stretched-exponential fit
// included. Targets: under 1 s each, and no event-loop delay of 50 ms or more meanwhile.
//
// Prints, per case, the median and worst of several openings: the time until every file is read,
// analysed and handed to the viewer, the time until the plot has been drawn with them and the
// table filled, and how late a 5 ms timer fired at worst meanwhile (the window's responsiveness).
//
// Usage: bench_viewer [repeats] (default 3). Offscreen unless QT_QPA_PLATFORM is set. The files are
// written to a temporary folder first (about 130 MB).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/TextForm.h"
#include "plots/DoubleYPlot.h"
#include "presenters/DataViewerPresenter.h"
#include "views/DataViewer.h"
#include "views/DataViewerPage.h"
#include "views/DataViewerPlot.h"

namespace {

QByteArray number(double value) {
    return QByteArray::fromStdString(TextForm::formatDouble(value));
}

QByteArray row(std::initializer_list<double> cells) {
    QByteArray line;
    for (double cell : cells) {
        if (!line.isEmpty())
            line += ',';
        line += number(cell);
    }
    return line + "\r\n";
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Numbers with all their digits, as measured values have them.
QStringList writeIvlFiles(const QString& folder, int count) {
    QStringList paths;
    for (int f = 0; f < count; ++f) {
        QByteArray text =
            "V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n";
        const double onset = 2.4 + 0.004 * f;
        auto add = [&](int step) {
            const double v = step * 0.025 + 1e-5 * std::sin(step + f);
            const double i = 1e-9 + 4e-6 * std::expm1(std::max(0.0, v - onset) / 0.09) / (1 + v);
            const double l = 25.0 * i / 1e-4 / (1 + i / 0.02);
            text += row({v, i, l * 3.14159, l, std::round(l * 8), i > 0 ? l * 1e-4 / i : 0.0,
                         v > 0 ? M_PI * l * 1e-4 / (i * v) : 0.0});
        };
        for (int step = 0; step <= 240; ++step)
            add(step);
        for (int step = 239; step >= 0; --step)
            add(step);
        const QString path =
            QDir(folder).filePath(QStringLiteral("Bench Pixel %1 (%2).csv").arg(f % 12 + 1).arg(f + 2));
        write(path, text);
        paths << path;
    }
    return paths;
}

QString writeLifetimeFile(const QString& folder, int rows) {
    QByteArray text =
        "Time (s),V (V),I (A),Illuminance (lx),Luminance (cd/m^2),White Count,CE (cd/A),PE (lm/W)\r\n";
    text.reserve(qsizetype(rows) * 140);
    for (int k = 0; k < rows; ++k) {
        const double t = 60.0 * k + 0.0137 * std::sin(k);
        const double i = 0.0050703 * (1 + 1e-5 * std::sin(3.1 * k));
        const double l =
            1200.0 * std::exp(-std::pow(t / 3600.0 / 5000.0, 0.6)) * (1 + 1e-4 * std::sin(7.3 * k));
        text += row({t, 3.5, i, l, l, std::round(l * 5), l * 1e-4 / i, M_PI * l * 1e-4 / (i * 3.5)});
    }
    const QString path = QDir(folder).filePath(QStringLiteral("Bench Pixel 1 Lifetime.csv"));
    write(path, text);
    return path;
}

struct Opening {
    double handed = 0;   // ms until the presenter has every file
    double shown = 0;    // ms until the plot is drawn and the table filled
    double lateness = 0; // worst lateness of a 5 ms timer meanwhile, ms
};

Opening open(const QStringList& paths, DataKind kind) {
    DataViewer viewer;
    DataViewerPresenter presenter(&viewer);
    viewer.resize(1600, 1000);
    viewer.show();
    viewer.tabs->setCurrentWidget(viewer.page(kind));
    // Shown and painted before the clock starts: the viewer is open when files are chosen.
    if (!QTest::qWaitForWindowExposed(&viewer))
        std::fprintf(stderr, "the viewer was not shown\n");
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    DataViewerPage* page = viewer.page(kind);

    Opening result;
    QElapsedTimer clock;
    bool handed = false;
    bool drawn = false;
    QObject::connect(&presenter, &DataViewerPresenter::opened_signal, [&] {
        result.handed = clock.nsecsElapsed() / 1e6;
        handed = true;
    });
    QObject::connect(page->plot->plot, &QCustomPlot::afterReplot, [&] {
        if (handed && page->figures->rowCount() == paths.size() && page->plot->curvesReady())
            drawn = true;
    });
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    double last = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        result.lateness = std::max(result.lateness, now - last - 5.0);
        last = now;
    });

    clock.start();
    probe.start();
    presenter.open(paths);
    while (!drawn)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.shown = clock.nsecsElapsed() / 1e6;
    return result;
}

void report(const char* what, std::vector<Opening> runs) {
    auto column = [&](double Opening::*field) {
        std::vector<double> values;
        for (const Opening& run : runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return std::pair{values[values.size() / 2], values.back()};
    };
    const auto handed = column(&Opening::handed);
    const auto shown = column(&Opening::shown);
    const auto late = column(&Opening::lateness);
    std::printf("%-28s read and analysed %7.0f ms (worst %7.0f)   shown %7.0f ms (worst %7.0f)   "
                "timer late at most %5.0f ms (worst %5.0f)\n",
                what, handed.first, handed.second, shown.first, shown.second, late.first, late.second);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3);

    QTemporaryDir folder;
    std::printf("writing the files...\n");
    std::fflush(stdout);
    const QStringList ivl = writeIvlFiles(folder.path(), 100);
    const QStringList lifetime{writeLifetimeFile(folder.path(), 1000000)};

    std::vector<Opening> ivlRuns;
    std::vector<Opening> lifetimeRuns;
    for (int i = 0; i < repeats; ++i) {
        ivlRuns.push_back(open(ivl, DataKind::Ivl));
        lifetimeRuns.push_back(open(lifetime, DataKind::Lifetime));
    }
    report("100 IVL files", ivlRuns);
    report("lifetime file of 10^6 rows", lifetimeRuns);
    return 0;
}
