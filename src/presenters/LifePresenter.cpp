#include "presenters/LifePresenter.h"

#include "models/LifeMeasurement.h"
#include "models/ModelMessages.h"
#include "runs/LifetimeJournal.h"
#include "runs/LifetimeReadBack.h"
#include "runs/LifetimeResume.h"
#include "runs/RunPointer.h"
#include "util/ThreadWorker.h"

namespace {

const QString DEVICE = QStringLiteral("DEVICE");
const QString PIXEL_LIST = QStringLiteral("pixel_list");

// The settings as a profile holds them, for the panels.
IniStore::Profile profileOf(const SettingsDict& settings) {
    IniStore::Profile profile;
    for (const auto& [section, values] : settings) {
        IniStore::Section keys;
        for (const auto& [key, value] : values)
            keys.insert(key, SettingsDict::toText(value));
        profile.insert(section, keys);
    }
    return profile;
}

} // namespace

struct LifePresenter::Prepared {
    QString problem; // why the files could not be made ready
    LifetimeResume::Files files;
    LifetimeResume::Restart restart;
    bool end_passed = false;
    std::shared_ptr<LifetimeJournal> journal;
};

LifePresenter::LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent)
    : TabPresenter(view, pool,
                   {FileFunctions::lifetimeProfilePath(), QStringLiteral("Error deleting profile.")}, parent),
      model_(model), run_(pool, [&model] { model.setStop(); }), rows_(writer_) {
    findSettingsProfiles();
    connectCommonViewSignals();
    auto_save_ = true;
    loadSettings(default_name_);
}

LifePresenter::~LifePresenter() = default;

// The files are created on the writer thread, with the header of every file synced, and the run
// starts once they are there; a start whose files cannot be created is refused as before.
void LifePresenter::startMeasurement() {
    emit start_signal();
    const SettingsDict settings = view_.getSettings();
    view_.resetPlot(settings.intList(DEVICE, PIXEL_LIST));
    saveLastUsed(settings);
    view_.changePlotAxes(settings.section(QStringLiteral("LIFETIME")));
    starting_ = true;
    cancelled_ = false;
    // Without automatic saving there are no files to go on in, so no record and no pointer.
    journal_.reset();
    if (settings.integer(QStringLiteral("SAVE"), QStringLiteral("auto_save")) != 0) {
        auto_save_ = true;
        createDataFiles(settings, [this, settings](bool created) { startRun(settings, created); });
    } else {
        auto_save_ = false;
        startRun(settings, true);
    }
}

void LifePresenter::startRun(const SettingsDict& settings, bool goAhead) {
    starting_ = false;
    // "Abort" while the files were being created: the run never starts, and its record says so.
    if (cancelled_ && journal_) {
        writer_.post([journal = journal_](MessageSink& sink) { journal->end(RunRecord::Stopped, {}, sink); });
        journal_.reset();
    }
    if (!goAhead || cancelled_) {
        emit finish_signal();
        return;
    }
    origin_pending_ = true;
    switching_off_ = false;
    LifeMeasurement* model = &model_;
    startWorker(new Worker(
                    [model](const SettingsDict& setting_dict, const MessageCallback& message,
                            const DataCallback& data, const NextCallback& next) {
                        return model->measurement(setting_dict, message, data, next);
                    },
                    settings),
                QStringLiteral("Measurement started"), &settings);
}

void LifePresenter::resumeMeasurement(const QString& recordPath, const RunRecord& record,
                                      std::shared_ptr<RunPointer> pointer) {
    emit start_signal();
    resuming_ = true;
    cancelled_ = false;
    try {
        view_.setSettings(profileOf(record.settings));
    } catch (const QuarvelError&) {
        // The panels show what they can take; the run goes on the record's settings regardless.
    }
    view_.resetPlot(record.settings.intList(DEVICE, PIXEL_LIST));
    view_.changePlotAxes(record.settings.section(QStringLiteral("LIFETIME")));
    // The files are cut back and read on the writer thread, where their rows are written too.
    auto prepared = std::make_shared<Prepared>();
    writer_.post(
        [record, recordPath, pointer, prepared](MessageSink& sink) {
            try {
                prepared->files = LifetimeResume::prepare(record, recordPath);
            } catch (const QuarvelError& e) {
                prepared->problem = QString::fromUtf8(e.what());
                return;
            }
            RunRecord resumed = record;
            resumed.time_origin = LifetimeResume::originOf(record);
            prepared->restart =
                LifetimeResume::restartAt(record, QDateTime::currentDateTime(), prepared->files.last);
            prepared->end_passed = LifetimeResume::endPassed(record, prepared->restart);
            if (prepared->restart.clock_behind())
                sink.message(LifetimeResume::clockBehindText(prepared->restart));
            prepared->journal = LifetimeJournal::resume(resumed, recordPath, pointer, prepared->files.rows,
                                                        prepared->restart.offset, sink);
        },
        [this, record, prepared] { resumePrepared(record, prepared); });
}

void LifePresenter::resumePrepared(const RunRecord& record, const std::shared_ptr<Prepared>& prepared) {
    if (!prepared->problem.isEmpty()) {
        resuming_ = false;
        // The pointer stays: the question comes again at the next start.
        messages_.failure(
            QStringLiteral("The lifetime test could not be resumed: %1").arg(prepared->problem));
        emit finish_signal();
        return;
    }
    data_files_ = prepared->files.paths;
    auto_save_ = true;
    journal_ = prepared->journal;
    const QList<int> pixels = record.settings.intList(DEVICE, PIXEL_LIST);
    rows_.begin(pixels, data_files_, countedBy(journal_));
    origin_pending_ = false;
    // The rows already written go to the plot, a batch at a time between the window's events,
    // before the instrument is switched on again.
    LifetimeReadBack::stream(
        writer_, std::make_shared<LifetimeReadBack>(data_files_, pixels),
        [this](const QList<CycleRecord>& cycles) {
            for (const CycleRecord& cycle : cycles)
                view_.plotData(cycle);
            return !cancelled_;
        },
        [this, record, prepared](const QString& problem) {
            if (!problem.isEmpty())
                messages_.failure(
                    QStringLiteral("The plot shows only the rows read back before this failure: %1 The "
                                   "test goes on in its files.")
                        .arg(problem));
            readBackDone(record, prepared);
        });
}

void LifePresenter::readBackDone(const RunRecord& record, const std::shared_ptr<Prepared>& prepared) {
    resuming_ = false;
    // The pixels the rules decided about, marked as the run left them.
    for (const PixelEvent& event : record.pixel_events)
        view_.markPixel(event);
    const QString address = record.address;
    // A stop during the read-back: the system, perhaps still holding the device, is switched off
    // instead of being driven again.
    if (prepared->end_passed || cancelled_) {
        if (prepared->end_passed)
            messages_.message(LifetimeResume::endPassedText(LifetimeResume::endOf(record)));
        switching_off_ = true;
        off_reason_ = prepared->end_passed ? RunRecord::Interrupted : RunRecord::Stopped;
        startWorker(
            new Worker([address](const MessageCallback& message, const DataCallback&, const NextCallback&) {
                const QString failure = LifeMeasurement::switchOffSystem(address);
                message(failure.isEmpty() ? LifetimeResume::switchedOffText(address)
                                          : LifetimeResume::switchOffFailedText(address, failure));
                return failure.isEmpty();
            }),
            QString(), nullptr);
        return;
    }
    switching_off_ = false;
    LifeMeasurement::Resume resume{prepared->restart.offset, prepared->restart.at, prepared->files.cycles};
    resume.switched_out = record.switchedOutPixels();
    resume.open = record.openPixels();
    // The rules go on from the rows read back once more on the worker, before the instrument is
    // switched on; only a batch is held at a time.
    resume.rows = [files = data_files_, pixels = record.settings.intList(DEVICE, PIXEL_LIST)](
                      const std::function<void(const CycleRecord&)>& each) {
        LifetimeReadBack::each(files, pixels, each);
    };
    LifeMeasurement* model = &model_;
    startWorker(new Worker(
                    [model, resume](const SettingsDict& setting_dict, const MessageCallback& message,
                                    const DataCallback& data, const NextCallback& next) {
                        return model->resumeMeasurement(setting_dict, resume, message, data, next);
                    },
                    record.settings),
                LifetimeResume::resumedText(), &record.settings);
}

void LifePresenter::startWorker(Worker* worker, const QString& startedText, const SettingsDict* measuring) {
    reached_end_ = false;
    error_.reset();
    last_message_.clear();
    WorkerSignals* signals_ = worker->workerSignals();
    SlotGuard::connect(signals_, &WorkerSignals::error, this, &LifePresenter::displayError);
    connect(signals_, &WorkerSignals::error, this,
            [this](const ErrorReport& report) { error_ = report.error_value; });
    connect(signals_, &WorkerSignals::result, this,
            [this](const QVariant& value) { reached_end_ = value.toBool(); });
    connect(signals_, &WorkerSignals::message, this, [this](const QString& text) { last_message_ = text; });
    connect(signals_, &WorkerSignals::failure, this, [this](const QString& text) { last_message_ = text; });
    SlotGuard::connect(signals_, &WorkerSignals::measdata, this, &LifePresenter::getData);
    SlotGuard::connect(signals_, &WorkerSignals::finished, this, &LifePresenter::measurementFinished);
    if (!startedText.isEmpty())
        messages_.message(startedText);
    if (measuring)
        announceRun(RunProgress::Kind::Lifetime, *measuring, signals_);
    run_.start(worker, &messages_);
}

void LifePresenter::createDataFiles(const SettingsDict& settings, std::function<void(bool created)> then) {
    struct Created {
        bool ok = false;
        QStringList files;
        std::shared_ptr<LifetimeJournal> journal;
    };
    auto created = std::make_shared<Created>();
    writer_.post(
        [settings, created, record = beginRecord(RunRecord::Kind::Lifetime, settings)](MessageSink& sink) {
            QString settingsFile;
            created->files = SaveFlow::createLifetimeFiles(settings, sink, &created->ok, &settingsFile);
            if (created->ok)
                created->journal = LifetimeJournal::begin(record, settingsFile, created->files, sink);
        },
        [this, settings, created, then = std::move(then)] {
            data_files_ = created->files;
            journal_ = created->journal;
            if (created->ok)
                rows_.begin(settings.intList(DEVICE, PIXEL_LIST), data_files_, countedBy(journal_));
            if (then)
                then(created->ok);
        });
}

LifetimeRowWriter::Written LifePresenter::countedBy(const std::shared_ptr<LifetimeJournal>& journal) {
    if (!journal)
        return {};
    return [journal](const QList<int>& rows) { journal->rowsWritten(rows); };
}

void LifePresenter::saveMeasurementSettings(const SettingsDict& settings) {
    SaveFlow::saveLifetimeSettings(settings, messages_);
}

// Written before it is plotted: a plot that fails must not cost the row.
void LifePresenter::getData(const QVariant& data) {
    if (data.userType() == qMetaTypeId<PixelEvents>()) {
        pixelEvents(data.value<PixelEvents>());
        return;
    }
    const CycleRecord cycle = data.value<CycleRecord>();
    if (auto_save_)
        saveData(cycle);
    view_.plotData(cycle);
}

// Told after the cycle's rows, and kept in the record with them.
void LifePresenter::pixelEvents(const PixelEvents& events) {
    for (const PixelEvent& event : events) {
        view_.markPixel(event);
        if (ModelMessages::isFailure(event.reason))
            messages_.failure(event.text);
        else
            messages_.message(event.text);
    }
    if (journal_)
        writer_.post([journal = journal_, events](MessageSink& sink) { journal->pixelEvents(events, sink); });
}

void LifePresenter::saveData(const CycleRecord& data) {
    // Time 0 on the wall clock, from the first cycle's arrival: the record holds it before any row
    // is written, so that a resume can count on from it.
    if (origin_pending_ && !data.empty()) {
        const double time = data.begin()->second.at(QStringLiteral("time"));
        const QDateTime origin = QDateTime::currentDateTime().addMSecs(-qint64(time * 1000.0));
        origin_pending_ = false;
        if (journal_)
            writer_.post(
                [journal = journal_, origin](MessageSink& sink) { journal->fixTimeOrigin(origin, sink); });
    }
    rows_.write(data);
}

void LifePresenter::stopMeasurement() {
    if (starting_ || resuming_)
        cancelled_ = true;
    run_.requestStop();
}

void LifePresenter::finishWriting() {
    rows_.finish();
}

QString LifePresenter::endReason(std::optional<QString>* error) const {
    if (switching_off_) {
        // The record keeps why the switch-off did not go out.
        if (error_)
            *error = error_;
        else if (!reached_end_ && !last_message_.isEmpty())
            *error = last_message_;
        return off_reason_;
    }
    if (error_) {
        *error = error_;
        return RunRecord::Failed;
    }
    if (run_.stopRequested())
        return RunRecord::Stopped;
    if (reached_end_)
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

void LifePresenter::measurementFinished() {
    if (journal_) {
        std::optional<QString> error;
        const QString reason = endReason(&error);
        writer_.post(
            [journal = journal_, reason, error](MessageSink& sink) { journal->end(reason, error, sink); });
        journal_.reset();
    }
    emit finish_signal();
}
