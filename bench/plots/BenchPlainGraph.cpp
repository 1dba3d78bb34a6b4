// bench_plots_plain [--max N] [--repeats R] [--noisy] [--library-pens]
//
// The comparison for bench_plots' replot case: the same 24 lifetime curves (the same stored
// points, bounded as the lifetime plot bounds them) in a plain QCustomPlot with plain QCPGraphs
// in the library's default settings, given the plot's pens (colour, 3 px, dashed on the right
// axis) or, with --library-pens, left with the library's default pen as well (1 px, cosmetic,
// solid). Each cycle appends one point to every curve and the whole plot is redrawn, as the
// library always does. Axes are set from the tracked data extent (no scan).
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include <qcustomplot.h>

#include "BenchSupport.h"
#include "plots/LifetimeCurve.h"

using namespace PlotBench;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RunOptions options;
    options.repeats = 5;
    bool libraryPens = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (options.take(args, i))
            continue;
        if (args.at(i) == QLatin1String("--library-pens"))
            libraryPens = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_plots_plain [--max N] [--repeats R] [--noisy] [--library-pens]\n");
            return 2;
        }
    }
    const auto [maxPoints, repeats, noisy] = options;

    QCustomPlot plot;
    plot.resize(1400, 900);
    plot.yAxis2->setVisible(true);
    std::vector<std::unique_ptr<LifetimeCurve>> primary, secondary;
    for (int pixel = 1; pixel <= kPixels; ++pixel) {
        const QColor colour = QColor::fromHsv(30 * (pixel - 1), 255, 200);
        auto* p = plot.addGraph(plot.xAxis, plot.yAxis);
        auto* s = plot.addGraph(plot.xAxis, plot.yAxis2);
        if (!libraryPens) {
            p->setPen(QPen(colour, 3, Qt::SolidLine));
            s->setPen(QPen(colour, 3, Qt::DashLine));
        }
        primary.push_back(std::make_unique<LifetimeCurve>(p));
        secondary.push_back(std::make_unique<LifetimeCurve>(s));
    }
    plot.show();
    app.processEvents();

    QTextStream out(stdout);
    out << "plain QCustomPlot QCPGraph, 24 curves, 1400x900, one point appended to every curve + whole "
           "replot; "
        << (noisy ? "noise-filled" : "realistic") << " data; same stored points; "
        << (libraryPens ? "library's default pen" : "the plot's pens") << "\n";
    out << "points/curve  stored/curve  CPU median ms  CPU max ms  wall median ms  RSS MiB  peak MiB\n";
    out.flush();

    Workload workload(noisy);
    auto append = [&](const CycleRecord& cycle) {
        DataBounds left, right;
        for (const auto& [pixel, record] : cycle) {
            const double hours = record.value(QStringLiteral("time")) / 3600.0;
            primary[pixel - 1]->append(hours, record.value(QStringLiteral("Current")));
            secondary[pixel - 1]->append(hours, record.value(QStringLiteral("Luminance")));
        }
        for (int i = 0; i < kPixels; ++i) {
            left.unite(primary[i]->bounds());
            right.unite(secondary[i]->bounds());
        }
        const double pad = 0.02;
        plot.xAxis->setRange(left.keyMin, left.keyMax + pad * (left.keyMax - left.keyMin) + 1e-9);
        const double ls = left.valueMax - left.valueMin, rs = right.valueMax - right.valueMin;
        plot.yAxis->setRange(left.valueMin - pad * ls, left.valueMax + pad * ls + 1e-12);
        plot.yAxis2->setRange(right.valueMin - pad * rs, right.valueMax + pad * rs + 1e-12);
    };
    for (qint64 target = 10000; target <= maxPoints; target *= 10) {
        while (workload.count() < target - repeats)
            append(workload.next());
        plot.replot(QCustomPlot::rpImmediateRefresh);
        app.processEvents();
        std::vector<double> cpu, wall;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer timer;
            timer.start();
            const double start = cpuMs();
            append(workload.next());
            plot.replot(QCustomPlot::rpImmediateRefresh);
            app.processEvents();
            cpu.push_back(cpuMs() - start);
            wall.push_back(timer.nsecsElapsed() / 1e6);
        }
        const Stats c = Stats::of(cpu), w = Stats::of(wall);
        const auto [rss, hwm] = memoryMiB();
        out << QString::asprintf("%12lld  %12d  %13.2f  %10.2f  %14.2f  %7.0f  %8.0f\n",
                                 static_cast<long long>(workload.count()), primary[0]->storedCount(),
                                 c.median, c.max, w.median, rss, hwm);
        out.flush();
    }
    return 0;
}
