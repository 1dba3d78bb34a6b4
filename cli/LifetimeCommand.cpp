#include "LifetimeCommand.h"

#include <cmath>

#include "SaveChecks.h"
#include "common/Errors.h"
#include "models/LifeMeasurement.h"
#include "models/ModelMessages.h"
#include "runs/LifetimeJournal.h"
#include "runs/LifetimeReadBack.h"
#include "runs/LifetimeResume.h"
#include "runs/RunPointer.h"
#include "runs/SaveFlow.h"
#include "util/DataFiles.h"
#include "util/StopSignals.h"
#include "util/ThreadWorker.h"

LifetimeCommand::LifetimeCommand(const CliOptions& options, Console& console, QObject* parent)
    : RunCommand(options, console, parent), model_(std::make_unique<LifeMeasurement>()),
      writer_(runMessages()), rows_(writer_) {}

LifetimeCommand::~LifetimeCommand() = default;

bool LifetimeCommand::loadSettings() {
    if (!options_.resume)
        return RunCommand::loadSettings();
    recordPath_ = *options_.resume;
    const auto refuse = [this](const QString& why) {
        // In the log too: a refusal may be all that is left of a planted record.
        runMessages().failure(
            QStringLiteral("The lifetime test of %1 is not resumed: %2").arg(recordPath_, why));
        return false;
    };
    try {
        resumedRecord_ = RunRecord::read(recordPath_);
    } catch (const QuarvelError& e) {
        return refuse(QString::fromUtf8(e.what()));
    }
    // Trusted only as far as the run would have written it, before it takes a pointer: a record that
    // leads anywhere else leaves nothing behind for the window to ask about.
    try {
        LifetimeResume::checkFiles(resumedRecord_, recordPath_);
    } catch (const QuarvelError& e) {
        return refuse(QString::fromUtf8(e.what()));
    }
    QString reason;
    pointer_ = RunPointer::claim(resumedRecord_, recordPath_, &reason);
    if (!pointer_)
        return refuse(reason);
    settings_ = resumedRecord_.settings;
    return true;
}

QString LifetimeCommand::startedText() const {
    if (endPassed_)
        return LifetimeResume::endPassedText(LifetimeResume::endOf(resumedRecord_));
    return resume_ ? LifetimeResume::resumedText() : RunCommand::startedText();
}

bool LifetimeCommand::prepare() {
    if (options_.resume)
        return prepareResume();
    if (const QString problem = SaveFlow::checkSaveFields(settings_); !problem.isEmpty()) {
        console_.failure(problem);
        return false;
    }
    // The same check as the IVL command's: a label holding a path would put the files outside the
    // save directory.
    const QString device = settings_.text(QStringLiteral("SAVE"), QStringLiteral("device"));
    if (const QString problem =
            SaveChecks::labelProblem(settings_, DataFiles::lifetimeDataFileName(device, 1));
        !problem.isEmpty()) {
        console_.failure(problem);
        return false;
    }
    bool ok = false;
    QString settingsFile;
    files_ = SaveFlow::createLifetimeFiles(settings_, console_, &ok, &settingsFile);
    if (!ok)
        return false;
    for (const QString& file : files_)
        console_.message(QStringLiteral("Data file: %1").arg(file));
    journal_ = LifetimeJournal::begin(
        RunRecord::begin(RunRecord::Kind::Lifetime, QStringLiteral("quarvel-cli"), settings_), settingsFile,
        files_, console_);
    beginRows();
    originPending_ = true;
    return true;
}

bool LifetimeCommand::prepareResume() {
    LifetimeResume::Files files;
    try {
        files = LifetimeResume::prepare(resumedRecord_, recordPath_);
    } catch (const QuarvelError& e) {
        runMessages().failure(QStringLiteral("The lifetime test of %1 is not resumed: %2")
                                  .arg(recordPath_, QString::fromUtf8(e.what())));
        return false;
    }
    files_ = files.paths;
    for (int i = 0; i < files_.size() && i < files.rows.size(); ++i)
        console_.message(QStringLiteral("Data file: %1 (%2 rows so far)").arg(files_[i]).arg(files.rows[i]));
    RunRecord record = resumedRecord_;
    record.time_origin = LifetimeResume::originOf(resumedRecord_);
    const LifetimeResume::Restart restart =
        LifetimeResume::restartAt(resumedRecord_, QDateTime::currentDateTime(), files.last);
    if (restart.clock_behind())
        runMessages().message(LifetimeResume::clockBehindText(restart));
    journal_ = LifetimeJournal::resume(record, recordPath_, pointer_, files.rows, restart.offset, console_);
    beginRows();
    resume_ = LifeMeasurement::Resume{restart.offset, restart.at, files.cycles};
    resume_->switched_out = resumedRecord_.switchedOutPixels();
    resume_->open = resumedRecord_.openPixels();
    // Read back on the worker before the instrument is switched on, a batch at a time.
    resume_->rows = [files = files_,
                     pixels = settings_.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"))](
                        const std::function<void(const CycleRecord&)>& each) {
        LifetimeReadBack::each(files, pixels, each);
    };
    endPassed_ = LifetimeResume::endPassed(resumedRecord_, restart);
    return true;
}

void LifetimeCommand::earlierData(const std::function<void(const QVariant& record)>& each) {
    if (!resume_)
        return;
    // A batch at a time: a test of millions of rows costs the plot's bounded store, not its length.
    try {
        LifetimeReadBack::each(files_,
                               settings_.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")),
                               [&each](const CycleRecord& cycle) { each(QVariant::fromValue(cycle)); });
    } catch (const QuarvelError& e) {
        runMessages().failure(QStringLiteral("The plot shows only the rows read before this failure: %1")
                                  .arg(QString::fromUtf8(e.what())));
    }
    // The pixels the test's rules already decided about, marked as the run left them.
    if (!resumedRecord_.pixel_events.isEmpty())
        each(QVariant::fromValue(PixelEvents(resumedRecord_.pixel_events)));
}

Worker* LifetimeCommand::createWorker() {
    if (endPassed_) {
        const QString address = resumedRecord_.address;
        return new Worker(
            [address](const MessageCallback& message, const DataCallback&, const NextCallback&) {
                const QString failure = LifeMeasurement::switchOffSystem(address);
                message(failure.isEmpty() ? LifetimeResume::switchedOffText(address)
                                          : LifetimeResume::switchOffFailedText(address, failure));
                return failure.isEmpty();
            });
    }
    LifeMeasurement* model = model_.get();
    if (resume_)
        return new Worker(
            [model, resume = *resume_](const SettingsDict& settings, const MessageCallback& message,
                                       const DataCallback& data, const NextCallback& next) {
                return model->resumeMeasurement(settings, resume, message, data, next);
            },
            settings_);
    return new Worker(
        [model](const SettingsDict& settings, const MessageCallback& message, const DataCallback& data,
                const NextCallback& next) { return model->measurement(settings, message, data, next); },
        settings_);
}

void LifetimeCommand::requestStop() {
    model_->setStop();
}

void LifetimeCommand::onData(const QVariant& record) {
    if (record.userType() == qMetaTypeId<PixelEvents>()) {
        onPixelEvents(record.value<PixelEvents>());
        return;
    }
    ++cycles_;
    const CycleRecord cycle = record.value<CycleRecord>();
    // The first cycle fixes time 0 on the wall clock, in the record before any row is written.
    if (originPending_ && !cycle.empty() && journal_) {
        const double time = cycle.begin()->second.at(QStringLiteral("time"));
        const QDateTime origin = QDateTime::currentDateTime().addMSecs(-qint64(time * 1000.0));
        writer_.post(
            [journal = journal_, origin](MessageSink& sink) { journal->fixTimeOrigin(origin, sink); });
        originPending_ = false;
    }
    // Each row goes to the file of the pixel it was measured on, whatever order the cycle holds.
    rows_.write(cycle);
}

// Said after the cycle's rows are on their way, and kept in the record with them.
void LifetimeCommand::onPixelEvents(const PixelEvents& events) {
    for (const PixelEvent& event : events) {
        // Through the run's messages: to the log and the status page as well.
        if (ModelMessages::isFailure(event.reason))
            runMessages().failure(event.text);
        else
            runMessages().message(event.text);
    }
    if (journal_)
        writer_.post([journal = journal_, events](MessageSink& sink) { journal->pixelEvents(events, sink); });
}

void LifetimeCommand::beginRows() {
    LifetimeRowWriter::Written counted;
    if (journal_)
        counted = [journal = journal_](const QList<int>& rows) { journal->rowsWritten(rows); };
    rows_.begin(settings_.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")), files_, counted);
}

void LifetimeCommand::onResult(const QVariant& value) {
    haveResult_ = true;
    reachedDuration_ = value.toBool();
}

int LifetimeCommand::finish() {
    // Every row on its way, and late ones the files take now; the writer is idle from here on.
    const int failedRows = rows_.finish();
    const bool stopped = stopSignal_ != 0;
    if (journal_) {
        RunRecord ended;
        endRecord(ended);
        std::optional<QString> error = ended.error;
        QString reason = ended.end_reason;
        if (endPassed_) {
            // Nothing was measured; the record keeps why the switch-off did not go out.
            reason = RunRecord::Interrupted;
            if (!error && !reachedDuration_)
                error = lastRunMessage_;
        } else if (reason == RunRecord::Finished && !reachedDuration_) {
            // The run gave up after saying why; a test whose link stayed lost was cut off, and can
            // be resumed.
            reason = model_->connectionGaveOut() ? RunRecord::Interrupted : RunRecord::Failed;
            if (!lastRunMessage_.isEmpty())
                error = lastRunMessage_;
        }
        journal_->end(reason, error, console_);
    }
    if (endPassed_ && !stopped)
        return failedRun_ || !reachedDuration_ ? Failed : Done;
    if (stopped)
        console_.message(
            QStringLiteral("Measurement stopped after %1 cycle(s); every completed cycle is saved.")
                .arg(cycles_));
    else
        console_.message(QStringLiteral("%1 cycle(s) measured.").arg(cycles_));
    if (failedRows > 0)
        console_.failure(QStringLiteral("%1 row(s) could not be saved.").arg(failedRows));

    if (failedRun_ || failedRows > 0)
        return Failed;
    if (stopped)
        return StopSignals::exitStatusFor(stopSignal_);
    if (!haveResult_ || !reachedDuration_) {
        console_.failure(QStringLiteral("Measurement ended before its duration."));
        return Failed;
    }
    return Done;
}
