#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "common/Records.h"
#include "common/SettingsDict.h"
#include "runs/RunControl.h"
#include "runs/RunRecord.h"
#include "runs/SweepResults.h"

class FileWriter;
class IVLMeasurement;
class MessageSink;
class QThreadPool;
class WorkerSignals;

// One characterisation run from its start to its end, for the characterisation tab and quarvel-cli
// alike: the sweep on the worker, the results so far (SweepResults), the run's record and its end
// reason, and the save of the results on the writer thread when the driver asks for it. It speaks
// through the sink (the run's messages) and the hooks.
class SweepSession : public QObject {
    Q_OBJECT
public:
    struct Ended {
        ResultsByPixel results;  // what the run measured, whole pixels and the one in progress
        RunRecord record;        // the run as its record tells it
        bool stopped = false;    // a stop was asked for
        bool failed = false;     // an error report ended the run
        bool early = false;      // the run gave up before its last pixel (it said why)
        QString early_text;      // "Measurement ended early: 1 of 2 pixel(s) measured."
        bool save_tried = false; // the results went to the save sequence
        bool saved = false;      // and every data file was written
    };

    struct Hooks {
        // A run has been handed to the worker with these settings; the driver's slots come after the
        // session's own.
        std::function<void(WorkerSignals* worker_signals, const SettingsDict& settings)> started;
        // At the end, whether the results are to be saved now, and with which SAVE section: the
        // settings holding it, none to keep the results unsaved.
        std::function<std::optional<SettingsDict>(const Ended& ended)> saveTo;
        std::function<void(const Ended& ended)> ended;
    };

    SweepSession(IVLMeasurement& model, QThreadPool& pool, FileWriter& writer, MessageSink& sink, Hooks hooks,
                 QObject* parent = nullptr);
    ~SweepSession() override;

    // A run on these settings; `record` is its record as begun by the driver (program, board, riser).
    void start(const SettingsDict& settings, const RunRecord& record);
    void stop();

    // From the start until the results are saved (or kept) and the end is told.
    bool running() const { return running_; }
    const SweepResults& results() const { return sweep_; }
    // The last run as its record tells it.
    const RunRecord& record() const { return record_; }

private:
    void onEnded();
    void finished();

    IVLMeasurement& model_;
    FileWriter& writer_;
    MessageSink& sink_;
    Hooks hooks_;
    RunControl run_;
    SweepResults sweep_;
    RunRecord record_;
    Ended ended_;
    QString last_message_; // the run's last message, which tells why a run gave up
    bool stop_ = false;
    bool running_ = false;
};
