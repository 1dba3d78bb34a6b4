/*
 * Keeps the measured rows of each pixel on a low-priority thread and computes their lifetime
 * figures there. begin() and append() post work to the Worker's event loop, which runs it in the
 * order posted, so rows sent before a begin() are cleared by it and later ones are kept. Results
 * return to the owner's thread through a queued signal.
 */
#include "LiveFigures.h"

#include "analysis/DataFile.h"

// Owns the rows on the figures' thread; every call arrives queued.
class LiveFigures::Worker : public QObject {
    Q_OBJECT
public:
    std::atomic<int> pending{0}; // cycles handed over and not yet appended

    void reset() {
        columns_.clear();
        // Created here rather than in a constructor, because reset() runs on the worker's thread
        // and a QTimer must be started from the thread it lives in.
        if (!timer_) {
            timer_ = new QTimer(this);
            timer_->setInterval(kRefreshMs);
            connect(timer_, &QTimer::timeout, this, &Worker::compute);
        }
        timer_->start();
    }
    void append(const Batch& rows) {
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            Rows& c = columns_[it.key()];
            c.time += it->time;
            c.luminance += it->luminance;
        }
        // Cycles still on their way make this computation stale before it ends: the last one
        // computes.
        if (pending.fetch_sub(1) == 1)
            compute();
    }
    void compute() {
        if (columns_.isEmpty())
            return;
        Figures figures;
        for (auto it = columns_.cbegin(); it != columns_.cend(); ++it) {
            DataFile file;
            file.kind = DataKind::Lifetime;
            file.record.insert(QStringLiteral("time"), it->time);
            file.record.insert(QStringLiteral("Luminance"), it->luminance);
            figures.insert(it.key(), LifetimeFigures::of(file).lt);
        }
        // Restarted, so the minute runs from the latest computation and not from the latest tick.
        timer_->start();
        emit figures_signal(figures);
    }

signals:
    void figures_signal(const LiveFigures::Figures& figures);

private:
    QMap<int, Rows> columns_;
    QTimer* timer_ = nullptr;
};

LiveFigures::LiveFigures(QObject* parent) : QObject(parent), worker_(new Worker) {
    qRegisterMetaType<LiveFigures::Figures>();
    qRegisterMetaType<CycleRecord>();
    thread_.setObjectName(QStringLiteral("Live figures"));
    worker_->moveToThread(&thread_);
    // The worker is deleted as its thread finishes; the destructor's quit() and wait() bring that
    // about.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &Worker::figures_signal, this, &LiveFigures::figures_signal, Qt::QueuedConnection);
    thread_.start(QThread::LowPriority);
}

LiveFigures::~LiveFigures() {
    thread_.quit();
    thread_.wait();
}

void LiveFigures::begin() {
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->reset(); });
}

void LiveFigures::append(const CycleRecord& cycle) {
    Batch rows;
    for (const auto& [pixel, point] : cycle) {
        Rows& r = rows[pixel];
        r.time.append(point.at(QStringLiteral("time")));
        r.luminance.append(point.at(QStringLiteral("Luminance")));
    }
    append(rows);
}

void LiveFigures::append(const Batch& rows) {
    // Raised before the call is posted, so the worker sees what is still queued. With three
    // batches waiting, fetch_sub() returns 3, 2 and 1, and the third alone computes.
    ++worker_->pending;
    QMetaObject::invokeMethod(worker_, [w = worker_, rows] { w->append(rows); });
}

#include "LiveFigures.moc"
