// Event-loop latency of the real main window: a precise 5 ms timer records how late it fires while
// the window (1) runs a 12-pixel lifetime test at the shortest interval the panel allows (one
// minute), from the press of "Measure" (profile, twelve data files and the settings file created
// and synced) to the end of the run after "Abort", (2) runs a two-pixel IVL sweep with live
// plotting and automatic saving, until the files are saved and the controls are back, and (3)
// searches for instruments from the refresh button. Prints p50, p99 and the worst lateness of each,
// and where the GUI thread was during each stall over 30 ms (StallWatch): on a machine shared with
// other work the event loop can wait for a processor, which is no fault of the window's.
// Target: the worst under 50 ms; file work runs on the tabs' writer threads.
//
// (4) A 12-pixel test that has 10^5 rows per pixel: the live figures of all its rows computed
// after each of ten further cycles (plotted and shown in the table as the tab does), with the
// time each computation took off the GUI thread. (5) The same plot's pictures for status-page
// clients (/plot.svg, /plot.png): their cost on the GUI thread and off it, and the event loop's
// lateness while clients fetch them as cycles arrive. Target: every delay under 50 ms.
//
// Also prints what writing one 12-pixel cycle's rows (append and sync per file) costs, which the
// lifetime tab does on its writer thread rather than on the GUI thread.
//
// First of all (4) resumes an interrupted one-pixel lifetime test whose file holds 10^6 rows, as
// "Resume" does after a crash: from the resume to the first new cycle plotted (the rows read back
// into the plot, then the instrument switched on), with the time the read-back took and the
// memory it cost (the peak resident size over the window's before the resume; Linux). Target:
// the worst lateness under 50 ms, at most 100 MB more.
//
// Usage: bench_window_latency [lifetime cycles] [resumed rows] (defaults 2 and 10^6). Offscreen unless
// QT_QPA_PLATFORM is set.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <httplib.h>

#include "BenchWindowSetup.h"
#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "common/Records.h"
#include "gui/InstrumentQueries.h"
#include "gui/MainWindow.h"
#include "models/SettingsDefaults.h"
#include "plots/LifetimeCurve.h"
#include "plots/LifetimePlot.h"
#include "plots/PlotExport.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"
#include "presenters/RemoteStatusPresenter.h"
#include "runs/LifetimeRows.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "runs/RunRecord.h"
#include "status/StatusSettings.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"

namespace {

// Where the GUI thread was during each long stall, as the kernel saw it (Linux): working (running
// code), waiting for a lock, idle (in the event loop's poll or the harness's sleep, so the machine
// was busy elsewhere), or in file I/O, which belongs on the writer threads and should never show.
class StallWatch {
public:
    static constexpr double kStallMs = 30;

    StallWatch() {
#ifdef __linux__
        tid_ = long(::gettid());
        watcher_ = std::thread([this] { watch(); });
#endif
    }
    ~StallWatch() {
        quit_ = true;
        if (watcher_.joinable())
            watcher_.join();
    }
    void tick(double nowMs) {
        tick_ = nowMs;
    }
    void restart(const QElapsedTimer* clock) {
        std::lock_guard<std::mutex> lock(mutex_);
        clock_ = clock;
        tick_ = 0;
        counts_.clear();
    }
    std::map<std::string, int> counts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_;
    }

private:
    static std::string where(const QByteArray& syscall) {
        if (syscall.startsWith("running"))
            return "working";
        bool ok = false;
        const long number = syscall.split(' ').value(0).toLong(&ok);
        if (!ok)
            return "unknown";
#ifdef __linux__
        switch (number) {
        case SYS_futex:
            return "waiting for a lock";
        case SYS_poll:
        case SYS_ppoll:
        case SYS_epoll_wait:
        case SYS_nanosleep:
        case SYS_clock_nanosleep:
            return "idle (machine busy)";
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_write:
        case SYS_read:
        case SYS_openat:
        case SYS_rename:
        case SYS_unlink:
            return "file I/O";
        default:
            break;
        }
#endif
        return "system call " + std::to_string(number);
    }
    void watch() {
        bool inStall = false;
        while (!quit_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> lock(mutex_);
            if (!clock_ || tick_ <= 0)
                continue;
            const bool stalled = clock_->nsecsElapsed() / 1e6 - tick_ > kStallMs;
            if (stalled && !inStall) {
                QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid_));
                ++counts_[where(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray())];
            }
            inStall = stalled;
        }
    }

    long tid_ = 0;
    std::thread watcher_;
    std::atomic<bool> quit_{false};
    std::atomic<double> tick_{0};
    mutable std::mutex mutex_;
    const QElapsedTimer* clock_ = nullptr;
    std::map<std::string, int> counts_;
};

// How late a 5 ms timer fires, sample by sample.
class LatencyProbe {
public:
    LatencyProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = clock_.nsecsElapsed() / 1e6;
            samples_.push_back(std::max(0.0, now - last_ - kIntervalMs));
            last_ = now;
            watch_.tick(now);
        });
    }
    void start() {
        samples_.clear();
        clock_.start();
        last_ = 0;
        watch_.restart(&clock_);
        timer_.start();
    }
    std::vector<double> stop() {
        timer_.stop();
        stalls_ = watch_.counts();
        watch_.restart(nullptr);
        return samples_;
    }
    // The long stalls of the last period, by where the GUI thread was.
    const std::map<std::string, int>& stalls() const { return stalls_; }

private:
    static constexpr int kIntervalMs = 5;
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    std::vector<double> samples_;
    StallWatch watch_;
    std::map<std::string, int> stalls_;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

void report(const char* name, const std::vector<double>& samples, double seconds,
            const std::map<std::string, int>& stalls) {
    std::printf("%-42s %6zu samples over %6.1f s   p50 %6.2f ms   p99 %6.2f ms   max %7.2f ms\n", name,
                samples.size(), seconds, percentile(samples, 50), percentile(samples, 99),
                samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end()));
    int total = 0;
    std::string where;
    for (const auto& [place, count] : stalls) {
        total += count;
        where += (where.empty() ? "" : ", ") + place + " " + std::to_string(count);
    }
    std::printf("    stalls over %.0f ms: %d%s%s%s\n", StallWatch::kStallMs, total,
                total ? " (GUI thread " : "", where.c_str(), total ? ")" : "");
    std::fflush(stdout);
}

struct NullSink : MessageSink {
    void message(const QString&) override {}
    void failure(const QString&) override {}
};

QList<int> pixels12() {
    QList<int> p;
    for (int i = 1; i <= 12; ++i)
        p << i;
    return p;
}

// Resident and peak resident size in MB (Linux), -1 elsewhere; the peak can be reset.
double statusMb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// An interrupted one-pixel test as the window leaves it after a crash: its record still running,
// its file holding `rows` rows a second apart, its end far ahead. Returns the record's path.
QString interruptedTest(const QString& folder, const QString& address, int rows) {
    SettingsDict settings = SettingsDefaults::initialLifetime();
    settings.set("SYSTEM", "address", address);
    settings.set("LIFETIME", "duration", 2000.0);
    settings.set("LIFETIME", "interval", 0.0);
    settings.set("LIFETIME", "hold_v", 3.0);
    settings.set("DEVICE", "pixel_list", QList<int>{1});
    settings.set("SAVE", "auto_save", 1);
    settings.set("SAVE", "directory", folder);
    settings.set("SAVE", "device", QStringLiteral("Long"));
    RunRecord record = RunRecord::begin(RunRecord::Kind::Lifetime, QStringLiteral("quarvel"), settings);
    record.data_files = QStringList{DataFiles::lifetimeDataFileName(QStringLiteral("Long"), 1)};
    record.cycles = QList<int>{rows};
    record.time_origin = QDateTime::currentDateTime().addSecs(-rows - 60);
    QByteArray text = FileFunctions::csvText(DataFiles::lifetimeDataHeader());
    text.reserve(rows * 64);
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ".5,3.0,0.00123456789,1234.5678,9876.54321,12345.0,"
                                        "8.0123456789,2.0123456789\r\n";
    QFile file(QDir(folder).filePath(record.data_files[0]));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    DataFiles::ensureSettingsFolder(folder);
    const QString path =
        QDir(DataFiles::settingsFolder(folder)).filePath(QStringLiteral("Long Lifetime Run.json"));
    record.write(path);
    return path;
}

void choosePixels(DeviceSettings* device, int count) {
    for (int i = 0; i < device->pixel_boxes.size(); ++i)
        device->pixel_boxes[i]->setChecked(i < count);
}

// What a status-page client's picture costs: for /plot.svg and /plot.png, what the window does on
// its GUI thread (the vector drawing recorded, the plot copied as it shows) and on its encoder
// thread (SVG written, PNG encoded), timed one by one, beside the pictures drawn afresh on the GUI
// thread; then the event loop's lateness while two clients fetch both pictures over and over,
// cycles arriving meanwhile (a watched picture is drawn again with every cycle).
void drawRemotePlot(MainWindow& window, LifetimeView& life, LatencyProbe& probe, QElapsedTimer& wall,
                    const std::function<void(int)>& cycle) {
    RemoteStatusPresenter& remote = *window.remoteStatusPresenter();
    const RemoteStatusPresenter::PlotDrawer& drawer = remote.plotDrawer();
    const auto timed = [](const char* what, const std::function<qsizetype()>& draw, const char* where) {
        std::vector<double> ms;
        qsizetype bytes = 0;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            bytes = draw();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("%-42s %6zu draws    p50 %6.1f ms   max %7.1f ms   %lld kB (%s)\n", what, ms.size(),
                    percentile(ms, 50), *std::max_element(ms.begin(), ms.end()),
                    static_cast<long long>(bytes / 1024), where);
    };
    QPicture drawing;
    timed(
        "/plot.svg recorded, 12 pixels x 10^5 rows",
        [&] {
            drawing = drawer.drawing();
            return qsizetype(drawing.size());
        },
        "GUI thread");
    timed(
        "  its SVG written", [&] { return PlotExport::svg(drawing, QStringLiteral("Bench")).size(); },
        "encoder thread");
    timed(
        "  drawn as SVG on the GUI thread instead",
        [&] { return PlotExport::render(life.life_plot->plot, PlotExport::Format::Svg).size(); }, "not used");
    QImage shown;
    timed(
        "/plot.png as shown, 12 pixels x 10^5 rows",
        [&] {
            shown = drawer.image();
            return shown.sizeInBytes();
        },
        "GUI thread");
    timed(
        "  its PNG encoded", [&] { return PlotExport::png(shown).size(); }, "encoder thread");
    timed(
        "  drawn afresh as PNG instead",
        [&] { return PlotExport::render(life.life_plot->plot, PlotExport::Format::Png).size(); }, "not used");
    const QSize size = life.life_plot->plot->size();
    std::printf("    the plot is %d x %d on screen\n", size.width(), size.height());
    std::fflush(stdout);
    StatusSettings settings;
    settings.enabled = true;
    settings.port = 0;
    settings.token = QStringLiteral("bench-token");
    settings.desktop_notifications = false;
    if (const QString problem = remote.apply(settings); !problem.isEmpty()) {
        std::printf("the status server did not start: %s\n", qPrintable(problem));
        return;
    }
    const QUrl page(remote.pageAddress());
    std::atomic<bool> done{false};
    std::atomic<int> pictures{0};
    const auto client = [&](const char* path) {
        httplib::Client c(page.host().toStdString(), page.port());
        c.set_read_timeout(10);
        while (!done) {
            const httplib::Result r = c.Get(path, {{"Authorization", "Bearer bench-token"}});
            if (r && r->status == 200)
                ++pictures;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    };
    probe.start();
    wall.start();
    std::thread png(client, "/plot.png");
    std::thread svg(client, "/plot.svg");
    // Ten cycles two seconds apart, as a test at a short interval delivers them.
    for (int k = 0; k < 10; ++k) {
        QElapsedTimer gap;
        gap.start();
        TestSupport::waitFor([&] { return gap.elapsed() >= 2000; }, std::chrono::seconds(5));
        cycle(100000 + 10 + k);
    }
    done = true;
    png.join();
    svg.join();
    const std::vector<double> served = probe.stop();
    report("status page clients, plot of 12 x 10^5 rows", served, wall.elapsed() / 1000.0, probe.stalls());
    std::printf("    %d pictures served\n", pictures.load());
    remote.apply(StatusSettings{});
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir sandbox;
    if (!BenchWindowSetup::enter(sandbox))
        return 1;
    const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 2;

    QApplication app(argc, argv);
    WindowTestSetup::identify();

    SimulatorFixture sim;
    if (!BenchWindowSetup::startSimulator(sim))
        return 1;
    const QString data = BenchWindowSetup::runsFolder(sandbox);

    MainWindow window;
    IVLView& ivl = *window.mainView()->ivl_view;
    LifetimeView& life = *window.mainView()->lifetime_view;
    InstrumentQueries* queries = window.instrumentQueries();
    BenchWindowSetup::giveAddress(window, sim.address());
    // No run, no file job waiting, the controls back.
    auto idle = [&] {
        return !window.ivlPresenter()->running() && !window.lifePresenter()->running() &&
               window.threadPool()->activeThreadCount() == 0 && window.ivlPresenter()->pendingWrites() == 0 &&
               window.lifePresenter()->pendingWrites() == 0 && ivl.ivl_controls->start_btn->isEnabled();
    };
    LatencyProbe probe;
    QElapsedTimer wall;

    // 4. A test of 10^6 rows resumed: read back into the plot, then measured on.
    {
        const int resumedRows = argc > 2 ? std::max(1, atoi(argv[2])) : 1000000;
        const QString longFolder = QDir(data).filePath(QStringLiteral("long"));
        QDir().mkpath(longFolder);
        const QString recordPath = interruptedTest(longFolder, sim.address(), resumedRows);
        const RunRecord record = RunRecord::read(recordPath);
        QString reason;
        std::shared_ptr<RunPointer> pointer = RunPointer::claim(record, recordPath, &reason);
        const LifetimeCurve& curve = life.life_plot->primaryData(1);
        const double before = statusMb("VmRSS:");
        resetPeak();
        probe.start();
        wall.start();
        QElapsedTimer readBack;
        readBack.start();
        window.lifePresenter()->resumeMeasurement(recordPath, record, pointer);
        TestSupport::waitFor([&] { return curve.appendedCount() >= resumedRows; }, std::chrono::minutes(5));
        const double readSeconds = readBack.elapsed() / 1000.0;
        TestSupport::waitFor([&] { return curve.appendedCount() > resumedRows; }, std::chrono::minutes(2));
        const double peak = statusMb("VmHWM:");
        life.life_controls->stop_btn->click();
        TestSupport::waitFor(idle, std::chrono::seconds(60));
        const std::vector<double> resumed = probe.stop();
        report(qPrintable(QStringLiteral("lifetime resumed, %1 rows read back").arg(resumedRows)), resumed,
               wall.elapsed() / 1000.0, probe.stalls());
        std::printf("    read back in %.2f s; resident %.0f MB before, peak %.0f MB: %+.0f MB; plot holds %d "
                    "points of %lld\n",
                    readSeconds, before, peak, peak - before, curve.storedCount(),
                    static_cast<long long>(curve.appendedCount()));
        std::fflush(stdout);
    }

    // 1. Twelve pixels, one-minute interval, rows appended and synced every cycle.
    choosePixels(life.life_device, 12);
    life.life_settings->hold_v_box->setValue(3.0);
    life.life_save->auto_save_on->setChecked(true);
    life.life_save->directory_box->setText(data);
    life.life_save->device_box->setText(QStringLiteral("Bench"));
    const QString lastFile = QDir(data).filePath(QStringLiteral("Bench Pixel 12 Lifetime.csv"));
    probe.start();
    wall.start();
    life.life_controls->start_btn->click();
    TestSupport::waitFor(
        [&] {
            QFile f(lastFile);
            return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= cycles + 1;
        },
        std::chrono::minutes(5 * cycles));
    life.life_controls->stop_btn->click();
    TestSupport::waitFor(idle, std::chrono::seconds(60));
    const std::vector<double> lifetime = probe.stop();
    report(qPrintable(QStringLiteral("lifetime, 12 pixels, %1 cycle(s) at 1 min").arg(cycles)), lifetime,
           wall.elapsed() / 1000.0, probe.stalls());

    // 2. Two pixels, 0 to 5 V in 0.05 V steps, the curves drawn as the points arrive, then saved.
    for (int i = 0; i < ivl.ivl_device->pixel_boxes.size(); ++i)
        ivl.ivl_device->pixel_boxes[i]->setChecked(i < 2);
    ivl.ivl_settings->start_v_box->setValue(0.0);
    ivl.ivl_settings->end_v_box->setValue(5.0);
    ivl.ivl_settings->inc_v_box->setValue(0.05);
    ivl.ivl_save->auto_save_on->setChecked(true);
    ivl.ivl_save->directory_box->setText(data);
    ivl.ivl_save->device_box->setText(QStringLiteral("Bench"));
    probe.start();
    wall.start();
    ivl.ivl_controls->start_btn->click();
    TestSupport::waitFor([&] { return !idle(); }, std::chrono::seconds(5));
    TestSupport::waitFor(idle, std::chrono::minutes(10));
    const std::vector<double> sweep = probe.stop();
    report("IVL sweep, 2 pixels, 101 points, saved", sweep, wall.elapsed() / 1000.0, probe.stalls());

    // 3. The refresh button: the search, then the riser lookup of the first address found.
    std::vector<double> search;
    std::map<std::string, int> searchStalls;
    double searchSeconds = 0;
    for (int i = 0; i < 5; ++i) {
        probe.start();
        wall.start();
        ivl.ivl_system->refresh_btn->click();
        TestSupport::waitFor([&] { return queries->pending() == 0; }, std::chrono::seconds(60));
        const std::vector<double> s = probe.stop();
        search.insert(search.end(), s.begin(), s.end());
        for (const auto& [place, count] : probe.stalls())
            searchStalls[place] += count;
        searchSeconds += wall.elapsed() / 1000.0;
    }
    report("search from the refresh button (5 times)", search, searchSeconds, searchStalls);

    // 4. Live figures of a 12-pixel test with 10^5 rows per pixel, ten more cycles arriving.
    {
        constexpr int kRows = 100000;
        const auto cycleAt = [](int k) {
            CycleRecord c;
            const double hours = k * (1000.0 / kRows);
            for (int pixel = 1; pixel <= 12; ++pixel) {
                PointRecord point;
                point.insert(QStringLiteral("time"), hours * 3600.0);
                for (const QString& key : Quantities::recordKeys())
                    point.insert(key, 1e-3);
                point.insert(QStringLiteral("Luminance"),
                             100.0 * std::exp(-std::pow(hours / (40.0 * pixel), 0.7)));
                c.insert(pixel, point);
            }
            return c;
        };
        QList<CycleRecord> earlier;
        for (int k = 0; k < kRows; ++k)
            earlier << cycleAt(k);
        StatusFeed& feed = window.remoteStatusPresenter()->feed();
        std::vector<double> computeMs;
        QElapsedTimer since;
        QObject::connect(&feed, &StatusFeed::figures_signal, [&] {
            if (since.isValid()) {
                computeMs.push_back(since.nsecsElapsed() / 1e6);
                since.invalidate();
            }
        });
        // The plot holds the rows as the tab's would, shown as the user watching the test sees it;
        // the figures of the earlier rows come first.
        window.mainView()->setCurrentWidget(&life);
        QCoreApplication::processEvents();
        life.resetPlot(pixels12());
        for (const CycleRecord& c : earlier)
            life.plotData(c);
        since.start();
        feed.lifetimeStarting(QStringLiteral("Bench"), pixels12(), 1000.0);
        for (const CycleRecord& c : earlier)
            feed.earlierCycle(c);
        feed.earlierEnd();
        TestSupport::waitFor([&] { return !computeMs.empty(); }, std::chrono::minutes(5));
        computeMs.clear();
        probe.start();
        wall.start();
        for (int k = kRows; k < kRows + 10; ++k) {
            since.start();
            const CycleRecord c = cycleAt(k);
            life.plotData(c);
            feed.lifetimeCycle(c);
            const std::size_t before = computeMs.size();
            TestSupport::waitFor([&] { return computeMs.size() > before; }, std::chrono::minutes(2));
        }
        const std::vector<double> figures = probe.stop();
        report("live figures, 12 pixels x 10^5 rows, 10 cycles", figures, wall.elapsed() / 1000.0,
               probe.stalls());
        std::printf("%-42s %6zu rounds   p50 %6.1f ms   max %7.1f ms (off the GUI thread)\n",
                    "computing them, all 12 pixels", computeMs.size(), percentile(computeMs, 50),
                    computeMs.empty() ? 0.0 : *std::max_element(computeMs.begin(), computeMs.end()));

        // 5. The same plot asked for by status-page clients: each picture drawn on the GUI thread.
        drawRemotePlot(window, life, probe, wall, [&](int k) {
            const CycleRecord c = cycleAt(k);
            life.plotData(c);
            feed.lifetimeCycle(c);
        });
    }

    // What the writer thread takes off the GUI thread: one cycle's twelve rows, appended and synced.
    CycleRecord cycle;
    QStringList files;
    QList<int> pixels;
    for (int pixel = 1; pixel <= 12; ++pixel) {
        pixels << pixel;
        PointRecord point;
        point.insert(QStringLiteral("time"), 60.0);
        for (const QString& key : Quantities::recordKeys())
            point.insert(key, 1.5);
        cycle.insert(pixel, point);
        files << QDir(data).filePath(QStringLiteral("sync %1.csv").arg(pixel));
    }
    for (const QString& file : files)
        FileFunctions::saveToCsv(DataFiles::lifetimeDataHeader(), file);
    LifetimeRows rows(pixels, files);
    std::vector<double> writes;
    NullSink sink;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        rows.append(cycle, sink);
        writes.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("%-42s %6zu cycles   p50 %6.2f ms   p99 %6.2f ms   max %7.2f ms\n",
                "writing one 12-pixel cycle, synced", writes.size(), percentile(writes, 50),
                percentile(writes, 99), *std::max_element(writes.begin(), writes.end()));
    return 0;
}
