#include "runs/LifetimeSession.h"

#include "common/Errors.h"
#include "models/ModelMessages.h"
#include "runs/FileWriter.h"
#include "runs/LifetimeJournal.h"
#include "runs/LifetimeReadBack.h"
#include "runs/LifetimeResume.h"
#include "runs/MessageSink.h"
#include "runs/RunPointer.h"
#include "runs/SaveFlow.h"
#include "util/ThreadWorker.h"

namespace {

const QString DEVICE = QStringLiteral("DEVICE");
const QString PIXEL_LIST = QStringLiteral("pixel_list");

// What the run's readings showed since the last look, into the record on the writer thread, in
// line with the rows.
void recordReadingWarnings(LifeMeasurement& model, const std::shared_ptr<LifetimeJournal>& journal,
                           FileWriter& writer) {
    const ReadingWarnings warnings = model.takeReadingWarnings();
    if (warnings.isEmpty() || !journal)
        return;
    writer.post([journal, warnings](MessageSink& sink) { journal->readingWarnings(warnings, sink); }, {},
                QStringLiteral("the readings that cannot be trusted in the run record"));
}
} // namespace

// What the writer thread found in an interrupted test's files.
struct LifetimeSession::Prepared {
    QString refused;     // why the record or its files are not what the run left
    QString unreachable; // why the test's system does not answer
    QString problem;     // why the run's own files could not be made ready
    LifetimeResume::Files files;
    LifetimeResume::Restart restart;
    bool end_passed = false;
    std::shared_ptr<LifetimeJournal> journal;
};

LifetimeSession::LifetimeSession(LifeMeasurement& model, QThreadPool& pool, FileWriter& writer,
                                 MessageSink& sink, Hooks hooks, QObject* parent)
    : QObject(parent), model_(model), writer_(writer), sink_(sink), hooks_(std::move(hooks)),
      run_(pool, [&model] { model.setStop(); }), rows_(writer) {
    connect(&run_, &RunControl::ended, this, &LifetimeSession::onEnded);
}

LifetimeSession::~LifetimeSession() = default;

QString LifetimeSession::rowsLostText(int rows) {
    return QStringLiteral("%1 row(s) could not be saved.").arg(rows);
}

QDateTime LifetimeSession::timeOriginOf(const CycleRecord& first) {
    const double time = first.begin()->second.at(QStringLiteral("time"));
    return QDateTime::currentDateTime().addMSecs(-qint64(time * 1000.0));
}

void LifetimeSession::begin(State state, bool autoSave) {
    ended_ = {};
    stop_ = false;
    fixed_reason_.clear();
    files_.clear();
    journal_.reset();
    resumed_.reset();
    rows_begun_ = false;
    auto_save_ = autoSave;
    state_ = state;
}

void LifetimeSession::start(const SettingsDict& settings, const RunRecord& record, bool autoSave) {
    begin(State::Starting, autoSave);
    if (!autoSave) {
        created(settings, true);
        return;
    }
    struct Created {
        bool ok = false;
        QStringList files;
        std::shared_ptr<LifetimeJournal> journal;
    };
    auto made = std::make_shared<Created>();
    writer_.post(
        [settings, made, record](MessageSink& sink) {
            QString settingsFile;
            made->files = SaveFlow::createLifetimeFiles(settings, sink, &made->ok, &settingsFile);
            if (made->ok)
                made->journal = LifetimeJournal::begin(record, settingsFile, made->files, sink);
        },
        [this, settings, made] {
            files_ = made->files;
            journal_ = made->journal;
            created(settings, made->ok);
        },
        QStringLiteral("the data files and the run record of a new lifetime test"));
}

void LifetimeSession::created(const SettingsDict& settings, bool ok) {
    if (!ok) {
        // Refused: the files said why.
        finished();
        return;
    }
    if (stop_) {
        // Stopped before the run began: the instrument was not driven, and the record says so.
        endRecord(RunRecord::Stopped, std::nullopt);
        return;
    }
    if (auto_save_) {
        beginRows(settings.intList(DEVICE, PIXEL_LIST));
        if (hooks_.files)
            hooks_.files(files_, QVector<int>(int(files_.size()), 0).toList());
    }
    origin_pending_ = true;
    LifeMeasurement* model = &model_;
    launch(new Worker(
               [model](const SettingsDict& setting_dict, const MessageCallback& message,
                       const DataCallback& data, const NextCallback& next) {
                   return model->measurement(setting_dict, message, data, next);
               },
               settings),
           ModelMessages::measurementStarted(), &settings);
}

void LifetimeSession::resume(const QString& recordPath, const RunRecord& record,
                             std::shared_ptr<RunPointer> pointer) {
    begin(State::ReadingBack, true);
    sink_.message(LifetimeResume::readingBackText());
    // The files are cut back and read on the writer thread, where their rows are written too.
    auto ready = std::make_shared<Prepared>();
    writer_.post(
        [record, recordPath, pointer, ready](MessageSink& sink) {
            // A record or files that are not what the run left are refused, touching nothing (not
            // even the instrument its record names); the run's own files that cannot be made ready
            // (gone with an unmounted folder, unreadable, uncuttable) leave the device to switch off.
            try {
                LifetimeResume::checkFiles(record, recordPath);
            } catch (const FileNotFoundError& e) {
                ready->problem = QString::fromUtf8(e.what());
                return;
            } catch (const QuarvelError& e) {
                ready->refused = QString::fromUtf8(e.what());
                return;
            }
            // Before any file is cut: a system that is not up yet leaves the test as it was. A test
            // whose end has passed is only switched off, and that goes first, reachable or not.
            const LifetimeResume::Restart early = LifetimeResume::restartAt(
                record, QDateTime::currentDateTime(), LifetimeResume::lastRowTime(record, recordPath));
            if (!LifetimeResume::endPassed(record, early)) {
                ready->unreachable = LifeMeasurement::whyUnreachable(record.address);
                if (!ready->unreachable.isEmpty())
                    return;
            }
            try {
                ready->files = LifetimeResume::prepare(record, recordPath);
            } catch (const QuarvelError& e) {
                ready->problem = QString::fromUtf8(e.what());
                return;
            }
            RunRecord resumed = record;
            resumed.time_origin = LifetimeResume::originOf(record);
            ready->restart =
                LifetimeResume::restartAt(record, QDateTime::currentDateTime(), ready->files.last);
            ready->end_passed = LifetimeResume::endPassed(record, ready->restart);
            if (ready->restart.clock_behind())
                sink.message(LifetimeResume::clockBehindText(ready->restart));
            ready->journal = LifetimeJournal::resume(resumed, recordPath, pointer, ready->files.rows,
                                                     ready->restart.offset, sink);
        },
        [this, record, ready] { prepared(record, ready); },
        QStringLiteral("the data files of the interrupted lifetime test, read back"));
}

void LifetimeSession::prepared(const RunRecord& record, const std::shared_ptr<Prepared>& ready) {
    if (!ready->refused.isEmpty()) {
        sink_.failure(QStringLiteral("The lifetime test could not be resumed: %1").arg(ready->refused));
        finished();
        return;
    }
    if (!ready->unreachable.isEmpty()) {
        // Nothing driven, nothing written: the driver says what to do (its users resume differently).
        ended_.unreachable = ready->unreachable;
        finished();
        return;
    }
    if (!ready->problem.isEmpty()) {
        // The cut-off run may have left the device at its hold voltage: it is switched off, and the
        // test stays interrupted (its pointer and record are left as they are).
        ended_.resume_failed = true;
        sink_.failure(LifetimeResume::resumeFailedText(ready->problem));
        switchOff(record.address, QString());
        return;
    }
    files_ = ready->files.paths;
    journal_ = ready->journal;
    origin_pending_ = false;
    const QList<int> pixels = record.settings.intList(DEVICE, PIXEL_LIST);
    beginRows(pixels);
    if (hooks_.files)
        hooks_.files(files_, ready->files.rows);
    if (stop_) {
        readBackDone(record, ready);
        return;
    }
    // The rows already written go to the driver (the plot), a batch at a time between the events
    // of this thread, before the instrument is switched on again; a stop ends the read-back.
    LifetimeReadBack::stream(
        writer_, std::make_shared<LifetimeReadBack>(files_, pixels),
        [this](const QList<CycleRecord>& cycles) {
            if (hooks_.readBack)
                hooks_.readBack(cycles);
            return !stop_;
        },
        [this, record, ready](const QString& problem, bool badRow) {
            if (badRow) {
                // A row the run could not have written: the test's files are not what it wrote, so
                // the device is not driven again, only switched off; the test stays interrupted.
                ended_.resume_failed = true;
                sink_.failure(LifetimeResume::resumeFailedText(problem));
                switchOff(record.address, QString());
                return;
            }
            if (!problem.isEmpty())
                sink_.failure(
                    QStringLiteral("The plot shows only the rows read back before this failure: %1 The "
                                   "test goes on in its files.")
                        .arg(problem));
            readBackDone(record, ready);
        });
}

void LifetimeSession::readBackDone(const RunRecord& record, const std::shared_ptr<Prepared>& ready) {
    // The pixels the rules decided about, as the run left them.
    if (hooks_.pixelEvents && !record.pixel_events.isEmpty())
        hooks_.pixelEvents(PixelEvents(record.pixel_events), true);
    if (stop_) {
        // Stopped while the rows were read back: the device is not driven again, only switched off.
        switchOff(record.address, RunRecord::Stopped);
        return;
    }
    if (ready->end_passed) {
        ended_.end_passed = true;
        sink_.message(LifetimeResume::endPassedText(LifetimeResume::endOf(record)));
        switchOff(record.address, RunRecord::Interrupted);
        return;
    }
    LifeMeasurement::Resume resume{ready->restart.offset, ready->restart.at, ready->files.cycles};
    // Time 0 counted back from the test's time now, on the clock the run's cycle times follow.
    const double now =
        resume.offset + std::chrono::duration<double>(std::chrono::steady_clock::now() - resume.at).count();
    resumed_ = Resumed{QDateTime::currentDateTime().addMSecs(-qint64(now * 1000.0)), resume.cycles};
    resume.switched_out = record.switchedOutPixels();
    resume.open = record.openPixels();
    // The rules go on from the rows read back once more on the worker, before the instrument is
    // switched on; only a batch is held at a time.
    resume.rows = [files = files_, pixels = record.settings.intList(DEVICE, PIXEL_LIST)](
                      const std::function<void(const CycleRecord&)>& each) {
        LifetimeReadBack::each(files, pixels, each);
    };
    LifeMeasurement* model = &model_;
    launch(new Worker(
               [model, resume](const SettingsDict& setting_dict, const MessageCallback& message,
                               const DataCallback& data, const NextCallback& next) {
                   return model->resumeMeasurement(setting_dict, resume, message, data, next);
               },
               record.settings),
           LifetimeResume::resumedText(), &record.settings);
}

void LifetimeSession::switchOff(const QString& address, const QString& reason) {
    fixed_reason_ = reason;
    launch(new Worker([address](const MessageCallback& message, const DataCallback&, const NextCallback&) {
               // The worker's messages, as the sink the shared switch-off tells.
               class Messages : public MessageSink {
               public:
                   explicit Messages(const MessageCallback& callback) : callback_(callback) {}
                   void message(const QString& text) override { callback_(text); }
                   void failure(const QString& text) override { callback_.failure(text); }

               private:
                   const MessageCallback& callback_;
               } sink(message);
               return LifetimeResume::switchOffSystem(address, sink);
           }),
           QString(), nullptr);
}

void LifetimeSession::launch(Worker* worker, const QString& startedText, const SettingsDict* measuring) {
    state_ = State::Running;
    ended_.began = true;
    ended_.measured = measuring != nullptr;
    last_message_.clear();
    WorkerSignals* signals_ = worker->workerSignals();
    connect(signals_, &WorkerSignals::error, this,
            [this](const ErrorReport& report) { ended_.run_error = report.error_value; });
    connect(signals_, &WorkerSignals::result, this,
            [this](const QVariant& value) { ended_.reached_end = value.toBool(); });
    connect(signals_, &WorkerSignals::message, this, [this](const QString& text) { last_message_ = text; });
    connect(signals_, &WorkerSignals::failure, this, [this](const QString& text) { last_message_ = text; });
    connect(signals_, &WorkerSignals::measdata, this, &LifetimeSession::onData);
    if (!startedText.isEmpty())
        sink_.message(startedText);
    if (hooks_.started)
        hooks_.started(signals_, measuring);
    run_.start(worker, &sink_);
    if (stop_ && measuring)
        run_.requestStop();
}

void LifetimeSession::stop() {
    stop_ = true;
    if (state_ == State::Running && ended_.measured)
        run_.requestStop();
}

void LifetimeSession::beginRows(const QList<int>& pixels) {
    LifetimeRowWriter::Written counted;
    if (journal_)
        counted = [journal = journal_](const QList<int>& rows) { journal->rowsWritten(rows); };
    rows_.begin(pixels, files_, counted);
    rows_begun_ = true;
}

// Written before it is plotted (the driver's slots come later): a plot that fails must not cost
// the row.
void LifetimeSession::onData(const QVariant& data) {
    if (data.userType() == qMetaTypeId<PixelEvents>()) {
        // What the pixel rules decided in a cycle: told after the cycle's rows, kept in the record
        // with them.
        const PixelEvents events = data.value<PixelEvents>();
        if (hooks_.pixelEvents)
            hooks_.pixelEvents(events, false);
        if (journal_)
            writer_.post(
                [journal = journal_, events](MessageSink& sink) { journal->pixelEvents(events, sink); }, {},
                QStringLiteral("the pixel rules' decisions in the run record"));
        return;
    }
    const CycleRecord cycle = data.value<CycleRecord>();
    ++ended_.cycles;
    recordReadingWarnings(model_, journal_, writer_);
    // Time 0 on the wall clock, from the first cycle's arrival: the record holds it before any row
    // is written, so that a resume can count on from it.
    if (origin_pending_ && !cycle.empty()) {
        const QDateTime origin = timeOriginOf(cycle);
        origin_pending_ = false;
        if (journal_)
            writer_.post(
                [journal = journal_, origin](MessageSink& sink) { journal->fixTimeOrigin(origin, sink); }, {},
                QStringLiteral("the time origin in the run record"));
    }
    if (auto_save_ && rows_begun_)
        rows_.write(cycle);
}

QString LifetimeSession::reasonOfRun(std::optional<QString>* error) const {
    if (ended_.run_error) {
        *error = ended_.run_error;
        return RunRecord::Failed;
    }
    if (stop_)
        return RunRecord::Stopped;
    if (ended_.reached_end)
        return RunRecord::Finished;
    // The link stayed lost past the reconnection limit: the test was cut off and can be resumed.
    if (model_.connectionGaveOut()) {
        *error = last_message_;
        return RunRecord::Interrupted;
    }
    // The run gave up after saying why ("No device holder detected.", compliance, ...).
    if (!last_message_.isEmpty())
        *error = last_message_;
    return RunRecord::Failed;
}

void LifetimeSession::onEnded() {
    recordReadingWarnings(model_, journal_, writer_);
    std::optional<QString> error;
    QString reason;
    if (ended_.measured) {
        reason = reasonOfRun(&error);
    } else {
        reason = fixed_reason_; // empty after a failed resume: the test stays interrupted
        // The record keeps why the switch-off did not go out.
        if (ended_.run_error)
            error = ended_.run_error;
        else if (!ended_.reached_end && !last_message_.isEmpty())
            error = last_message_;
    }
    endRecord(reason, error);
}

// After the last row: the rows still owed get one more offer, those refused are given up, and the
// record ends counting every row its files took.
void LifetimeSession::endRecord(const QString& reason, std::optional<QString> error) {
    state_ = State::Ending;
    ended_.stopped = stop_;
    struct Outcome {
        QString reason;
        std::optional<QString> error;
        int lost = 0;
    };
    auto outcome = std::make_shared<Outcome>(Outcome{reason, std::move(error), 0});
    auto end = [journal = journal_, outcome](int lost, MessageSink& sink) {
        outcome->lost = lost;
        if (lost > 0) {
            if (outcome->reason == RunRecord::Finished)
                outcome->reason = RunRecord::Failed;
            if (!outcome->error)
                outcome->error = rowsLostText(lost);
        }
        if (journal && !outcome->reason.isEmpty())
            journal->end(outcome->reason, outcome->error, sink);
    };
    auto then = [this, outcome] {
        ended_.reason = outcome->reason;
        ended_.error = outcome->error;
        ended_.lost_rows = outcome->lost;
        journal_.reset();
        finished();
    };
    const QString what = QStringLiteral("the last rows and the end of the run record");
    if (rows_begun_)
        rows_.end(end, then, what);
    else
        writer_.post([end](MessageSink& sink) { end(0, sink); }, then, what);
}

// The run's last line: how it ended. A run that failed has said so in red; one that only switched a
// resumed test's system off, what it did.
void LifetimeSession::finished() {
    state_ = State::Idle;
    ended_.stopped = stop_;
    if (ended_.began && ended_.stopped)
        sink_.message(ModelMessages::measurementStopped());
    else if (ended_.measured && ended_.reached_end)
        sink_.message(ModelMessages::measurementFinished());
    if (hooks_.ended)
        hooks_.ended(ended_);
}

bool LifetimeSession::finishWriting(std::chrono::milliseconds deadline) {
    return writer_.drain(deadline);
}
