#pragma once

#include <functional>

#include <QObject>
#include <QThreadPool>

// Instrument queries of the main window (the search, the riser lookup) run on a thread of their
// own, one at a time in the order asked, so that the window keeps responding while an instrument
// takes its time to answer. What each query yields is applied on the window's thread, in the same
// order.
class InstrumentQueries : public QObject {
    Q_OBJECT
public:
    // A query runs on the query thread and returns the step that applies its outcome.
    using Query = std::function<std::function<void()>()>;

    explicit InstrumentQueries(QObject* parent = nullptr);
    // Waits for the query under way; outcomes not yet applied are dropped.
    ~InstrumentQueries() override;

    void ask(Query query);
    // Queries asked and not yet applied.
    int pending() const { return pending_; }

signals:
    // Every query asked has been applied.
    void idle();

private:
    QThreadPool thread_;
    int pending_ = 0;
};
