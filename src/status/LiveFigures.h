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
    // Rows of each pixel handed over at once (a resumed test's earlier rows, in batches).
    struct Rows {
        QVector<double> time;
        QVector<double> luminance;
    };
    using Batch = QMap<int, Rows>;
    static constexpr int kRefreshMs = 60000;

    explicit LiveFigures(QObject* parent = nullptr);
    ~LiveFigures() override;

    // Starts a test anew.
    void begin();
    void append(const CycleRecord& cycle);
    void append(const Batch& rows);

signals:
    // Every pixel's figures, on the thread that owns this object.
    void figures_signal(const LiveFigures::Figures& figures);

private:
    class Worker;
    QThread thread_;
    Worker* worker_; // lives on thread_
};

Q_DECLARE_METATYPE(LiveFigures::Figures)
Q_DECLARE_METATYPE(LiveFigures::Batch)
