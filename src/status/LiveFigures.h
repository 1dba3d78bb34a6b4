#pragma once

#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVector>

#include "analysis/LifetimeFigures.h"
#include "common/Records.h"

// The live LTx figures of a lifetime test, computed by the analysis unit on a thread of its own
// from every row the test has measured: after a cycle arrives (a burst of cycles that arrive while
// one computation runs gives one more), and at least every minute. The caller's thread only hands
// over each cycle's rows.
class LiveFigures : public QObject {
    Q_OBJECT
public:
    using Figures = QMap<int, LifetimeFigures::Lifetimes>;
    static constexpr int kRefreshMs = 60000;

    explicit LiveFigures(QObject* parent = nullptr);
    ~LiveFigures() override;

    // Starts a test anew (or a resumed one with its earlier cycles, in order).
    void begin(const QList<CycleRecord>& earlier = {});
    void append(const CycleRecord& cycle);

signals:
    // Every pixel's figures, on the thread that owns this object.
    void figures_signal(const LiveFigures::Figures& figures);

private:
    class Worker;
    QThread thread_;
    Worker* worker_; // lives on thread_
};

Q_DECLARE_METATYPE(LiveFigures::Figures)
