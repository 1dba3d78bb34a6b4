// bench_plots [--case replot|append|ivl|all] [--max N] [--repeats R] [--noisy]
//
// replot: the lifetime plot (12 pixels, 24 curves, 1400 x 900, whole run in view); each cycle
//   appends one point to every curve and the whole plot is redrawn and painted.
// append: the same, but the cycle's points are drawn alone onto the cached picture (the axes stay
//   as they are); appends that had to redraw the whole plot are counted apart, not timed.
// Both at 10^4, 10^5, 10^6 and 10^7 points per curve (up to --max), realistic or, with --noisy,
//   noise-filled data (bench/plots/BenchSupport.h). Points are filled in between without drawing.
// ivl: the characterisation plot, 12 pixels with two curves each, a hysteresis sweep of 2000
//   points per pixel, the plot updated after every point as a run does; time per point.
//
// Times are processor milliseconds, median and maximum. Memory: resident and peak resident size.
// bench_plots_plain draws the same lifetime curves with plain QCustomPlot graphs to compare.
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

#include "BenchSupport.h"
#include "plots/IVLPlot.h"
#include "plots/LifetimePlot.h"

using namespace PlotBench;

namespace {

void lifetime(QApplication& app, QTextStream& out, bool appendOnly, bool noisy, qint64 maxPoints,
              int repeats) {
    LifetimePlot plot;
    plot.resize(1400, 900);
    plot.show();
    QList<int> pixels;
    for (int p = 1; p <= LifetimePlot::kPixels; ++p)
        pixels << p;
    plot.resetPlot(pixels);
    app.processEvents();

    out << (appendOnly ? "append without axis change" : "whole replot")
        << ": lifetime plot, 24 curves, 1400x900, one point appended to every curve; "
        << (noisy ? "noise-filled" : "realistic") << " data; bound " << LifetimeCurve::kBound
        << " stored points per curve\n";
    out << "points/curve  stored/curve  CPU median ms  CPU max ms  wall median ms  whole replots  "
           "compactions  "
           "max w/o compact  RSS MiB  peak MiB  fill s\n";
    out.flush();

    Workload workload(noisy);
    for (qint64 target = 10000; target <= maxPoints; target *= 10) {
        const double fillStart = cpuMs();
        while (workload.count() < target - repeats)
            plot.updatePlot(workload.next());
        const double fillSeconds = (cpuMs() - fillStart) / 1000.0;
        // Draws the whole plot once, its axes taking the data (with headroom).
        app.processEvents();
        plot.plot->replot(QCustomPlot::rpImmediateRefresh);
        app.processEvents();

        std::vector<double> cpu, wall, drawing;
        int whole = 0, compactions = 0;
        for (int r = 0; r < repeats; ++r) {
            const int storedBefore = plot.primaryData(1).storedCount();
            QElapsedTimer timer;
            timer.start();
            const double start = cpuMs();
            plot.updatePlot(workload.next());
            bool alone = false;
            if (appendOnly)
                alone = plot.plot->flushAppends();
            else
                plot.plot->replot(QCustomPlot::rpImmediateRefresh);
            app.processEvents(); // paints what changed
            const double spent = cpuMs() - start;
            if (appendOnly && !alone) {
                ++whole;
                continue;
            }
            cpu.push_back(spent);
            wall.push_back(timer.nsecsElapsed() / 1e6);
            // The curves' memory bound merges old points now and then (LifetimeCurve): counted
            // in the maximum, and shown apart.
            if (plot.primaryData(1).storedCount() < storedBefore)
                ++compactions;
            else
                drawing.push_back(spent);
        }
        const Stats c = Stats::of(cpu), w = Stats::of(wall), d = Stats::of(drawing);
        const auto [rss, hwm] = memoryMiB();
        out << QString::asprintf(
            "%12lld  %12d  %13.2f  %10.2f  %14.2f  %13d  %11d  %17.2f  %7.0f  %8.0f  %6.1f\n",
            static_cast<long long>(workload.count()), plot.primaryData(1).storedCount(), c.median, c.max,
            w.median, whole, compactions, d.max, rss, hwm, fillSeconds);
        out.flush();
    }
}

// A sweep from 0 to 8 V and back in 2000 points: a diode's current and the light that follows it,
// with a little noise and a return leg that does not quite retrace the forward one.
void ivl(QApplication& app, QTextStream& out) {
    IVLPlot plot;
    plot.resize(1400, 900);
    plot.show();
    QList<int> pixels;
    for (int p = 1; p <= kPixels; ++p)
        pixels << p;
    plot.resetPlot(pixels, true);
    app.processEvents();

    constexpr int kPoints = 2000;
    std::vector<double> cpu, appended, replotted;
    int whole = 0;
    for (int pixel : pixels) {
        plot.addCurve(QString::number(pixel));
        app.processEvents();
        PixelRecord record;
        const QStringList names = Quantities::names();
        record.insert(QStringLiteral("voltage"), {});
        for (const QString& name : names)
            record.insert(name, {});
        for (int i = 0; i < kPoints; ++i) {
            const double u = i < kPoints / 2 ? i / (kPoints / 2.0) : (kPoints - i) / (kPoints / 2.0);
            const double v = 8.0 * u;
            const double current =
                (1e-12 * (std::exp(v / 0.3) - 1.0) / (1.0 + 1e-12 * std::exp(v / 0.3) / 0.05)) *
                (1.0 + 0.05 * pixel / kPixels) * (i < kPoints / 2 ? 1.0 : 0.97) *
                (1.0 + 0.003 * noise(i, pixel));
            record.at(QStringLiteral("voltage")).append(v);
            for (int q = 0; q < names.size(); ++q)
                record.at(names.at(q)).append(current * (q == 0 ? 1.0 : 2e4 * (q + 1)));
            const double start = cpuMs();
            plot.updatePlot(record);
            const bool alone = plot.plot->flushAppends();
            app.processEvents();
            const double spent = cpuMs() - start;
            cpu.push_back(spent);
            (alone ? appended : replotted).push_back(spent);
            whole += alone ? 0 : 1;
        }
    }
    const Stats c = Stats::of(cpu), a = Stats::of(appended), r = Stats::of(replotted);
    const auto [rss, hwm] = memoryMiB();
    out << "IVL plot, 1400x900, 12 pixels x 2 curves x " << kPoints
        << " points (hysteresis), updated after every point\n";
    out << QString::asprintf(
        "per point: CPU median %.2f ms, max %.2f ms; %d of %zu points redrew the whole plot; "
        "RSS %.0f MiB, peak %.0f MiB\n",
        c.median, c.max, whole, cpu.size(), rss, hwm);
    out << QString::asprintf(
        "points drawn alone: median %.2f ms, max %.2f ms; points that redrew the whole plot: "
        "median %.2f ms, max %.2f ms\n",
        a.median, a.max, r.median, r.max);
    out.flush();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RunOptions options;
    options.repeats = 21;
    QString which = QStringLiteral("all");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (options.take(args, i))
            continue;
        if (args.at(i) == QLatin1String("--case") && i + 1 < args.size())
            which = args.at(++i);
        else {
            std::fprintf(stderr, "usage: bench_plots [--case replot|append|ivl|all] [--max N] [--repeats R] "
                                 "[--noisy]\n");
            return 2;
        }
    }
    const auto [maxPoints, repeats, noisy] = options;
    QTextStream out(stdout);
    if (which == QLatin1String("replot") || which == QLatin1String("all"))
        lifetime(app, out, false, noisy, maxPoints, repeats);
    if (which == QLatin1String("append") || which == QLatin1String("all"))
        lifetime(app, out, true, noisy, maxPoints, repeats);
    if (which == QLatin1String("ivl") || which == QLatin1String("all"))
        ivl(app, out);
    return 0;
}
