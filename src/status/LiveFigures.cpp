#include "LiveFigures.h"

#include "analysis/DataFile.h"

// Owns the rows on the figures' thread; every call arrives queued.
class LiveFigures::Worker : public QObject {
    Q_OBJECT
public:
    std::atomic<int> pending{0}; // cycles handed over and not yet appended

    void reset() {
        columns_.clear();
        dirty_ = false;
        if (!timer_) {
            timer_ = new QTimer(this);
            timer_->setInterval(kRefreshMs);
            connect(timer_, &QTimer::timeout, this, &Worker::compute);
        }
        timer_->start();
    }
    void append(const CycleRecord& cycle) {
        for (const auto& [pixel, point] : cycle) {
            Columns& c = columns_[pixel];
            c.time.append(point.at(QStringLiteral("time")));
            c.luminance.append(point.at(QStringLiteral("Luminance")));
        }
        dirty_ = true;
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
        dirty_ = false;
        timer_->start();
        emit figures_signal(figures);
    }

signals:
    void figures_signal(const LiveFigures::Figures& figures);

private:
    struct Columns {
        QVector<double> time;
        QVector<double> luminance;
    };
    QMap<int, Columns> columns_;
    bool dirty_ = false;
    QTimer* timer_ = nullptr;
};

LiveFigures::LiveFigures(QObject* parent) : QObject(parent), worker_(new Worker) {
    qRegisterMetaType<LiveFigures::Figures>();
    qRegisterMetaType<CycleRecord>();
    thread_.setObjectName(QStringLiteral("Live figures"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &Worker::figures_signal, this, &LiveFigures::figures_signal, Qt::QueuedConnection);
    thread_.start(QThread::LowPriority);
}

LiveFigures::~LiveFigures() {
    thread_.quit();
    thread_.wait();
}

void LiveFigures::begin(const QList<CycleRecord>& earlier) {
    worker_->pending += int(earlier.size());
    QMetaObject::invokeMethod(worker_, [w = worker_, earlier] {
        w->reset();
        for (const CycleRecord& cycle : earlier)
            w->append(cycle);
    });
}

void LiveFigures::append(const CycleRecord& cycle) {
    ++worker_->pending;
    QMetaObject::invokeMethod(worker_, [w = worker_, cycle] { w->append(cycle); });
}

#include "LiveFigures.moc"
