/*
 * Sends each query to a one-thread pool and posts its outcome back to this object's thread, where
 * pending_ is counted without a lock.
 */
#include "gui/InstrumentQueries.h"

#include "common/SlotGuard.h"

InstrumentQueries::InstrumentQueries(QObject* parent) : QObject(parent) {
    thread_.setMaxThreadCount(1);
}

InstrumentQueries::~InstrumentQueries() {
    // Waiting queries are dropped first; the one under way still uses this object, so it must
    // finish.
    thread_.clear();
    thread_.waitForDone();
}

void InstrumentQueries::ask(Query query) {
    ++pending_;
    thread_.start([this, query = std::move(query)] {
        std::function<void()> apply = query();
        QMetaObject::invokeMethod(
            this,
            [this, apply = std::move(apply)] {
                // Counted down before applying, so a step that asks a new query holds back idle().
                --pending_;
                SlotGuard::invoke(apply);
                if (pending_ == 0)
                    emit idle();
            },
            Qt::QueuedConnection);
    });
}
