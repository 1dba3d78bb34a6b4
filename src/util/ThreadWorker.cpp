#include "ThreadWorker.h"

#include <mutex>

#include <QThread>

#include "common/Records.h"
#include "common/SettingsDict.h"

namespace {
// Everything that crosses from the pool thread to the receivers' thread in a queued signal.
void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<ErrorReport>("ErrorReport");
        qRegisterMetaType<PointRecord>("PointRecord");
        qRegisterMetaType<PixelRecord>("PixelRecord");
        qRegisterMetaType<CycleRecord>("CycleRecord");
        qRegisterMetaType<ResultsByPixel>("ResultsByPixel");
        qRegisterMetaType<PixelEvents>("PixelEvents");
        qRegisterMetaType<SettingsDict>("SettingsDict");
    });
}
} // namespace

void Worker::setUp(Invocation invocation) {
    registerTypes();
    invocation_ = std::move(invocation);
    worker_signals_ = new WorkerSignals;
    WorkerSignals* s = worker_signals_;
    message_callback_ = MessageCallback([s](const QString& text) { emit s->message(text); },
                                        [s](const QString& text) { emit s->failure(text); });
    data_callback_ = [s](const QVariant& record) { emit s->measdata(record); };
    next_callback_ = [s](const QString& text) { emit s->next_signal(text); };
}

Worker::~Worker() {
    // A worker that never ran never emits `finished`, so nothing else would dispose of its signals.
    if (ran_ || !worker_signals_)
        return;
    if (worker_signals_->thread() == QThread::currentThread())
        delete worker_signals_;
    else
        worker_signals_->deleteLater();
}

void Worker::run() {
    ran_ = true;
    WorkerSignals* s = worker_signals_;
    try {
        const QVariant value = invocation_(message_callback_, data_callback_, next_callback_);
        emit s->result(value);
    } catch (const std::exception& e) {
        emit s->error(ErrorReport::fromException(e));
    } catch (...) {
        emit s->error(ErrorReport::unknown());
    }
    emit s->finished();
    // Only now, with every signal of the run posted, may the signals object go. The request is
    // queued to its thread behind the deliveries already posted there, so every receiver gets
    // `finished` first. (Tying deleteLater to `finished` itself is not enough: the GUI thread could
    // run that deletion while this thread is still walking the other connections of the emission.)
    QMetaObject::invokeMethod(
        s, [s] { s->deleteLater(); }, Qt::QueuedConnection);
}
