/*
 * Runs the lifetime tab around session_, for new tests and resumed ones. startMeasurement() only
 * notes that a fresh test is coming in starting_fresh_; sessionStarted() acts on it once the test
 * measures, and sets keeping_ when automatic saving is off. While keeping_ holds, new cycles
 * gather in shown_ and events in shown_record_, and the end of the run completes the record and
 * marks the rows as unsaved. saveData() writes them from copies.
 */
#include "presenters/LifePresenter.h"

#include "common/Errors.h"
#include "models/ModelMessages.h"
#include "runs/LifetimeResume.h"
#include "runs/RunPointer.h"
#include "status/StatusFeed.h"
#include "util/ThreadWorker.h"

namespace {

const QString DEVICE = QStringLiteral("DEVICE");
const QString PIXEL_LIST = QStringLiteral("pixel_list");

// The settings as a profile holds them, for the panels.
IniStore::Profile profileOf(const SettingsDict& settings) {
    // Turns each value into text, section by section, since a profile holds text only.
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

LifePresenter::LifePresenter(LifetimeView& view, LifeMeasurement& model, QThreadPool& pool, QObject* parent)
    : TabPresenter(view, pool,
                   {FileFunctions::lifetimeProfilePath(), QStringLiteral("Error deleting profile.")}, parent),
      session_(model, pool, writer_, messages_,
               LifetimeSession::Hooks{
                   {},
                   [this](const QList<CycleRecord>& cycles) {
                       // Cycles from before a resumption are drawn and passed to the feed, but not
                       // added to shown_.
                       for (const CycleRecord& cycle : cycles) {
                           view_.plotData(cycle);
                           if (feed_)
                               feed_->earlierCycle(cycle);
                       }
                   },
                   [this](WorkerSignals* worker_signals, const SettingsDict* measuring) {
                       sessionStarted(worker_signals, measuring);
                   },
                   [this](const LifetimeSession::Ended& ended) {
                       // A start that ended before measuring would otherwise leave the flag set
                       // for a later session.
                       starting_fresh_ = false;
                       announceEnd(ended);
                       if (!ended.unreachable.isEmpty()) {
                           // The address was noted in resumeMeasurement(), so the text can name
                           // the instrument of the record.
                           messages_.failure(LifetimeResume::unreachableText(
                               resume_address_, ended.unreachable, LifetimeResume::unreachableInWindow()));
                           emit resume_unreachable_signal();
                       }
                       // Completes the record that saveData() writes with the rows. An end without
                       // a reason is recorded as failed.
                       if (keeping_) {
                           shown_record_.ended = QDateTime::currentDateTime();
                           shown_record_.end_reason =
                               ended.reason.isEmpty() ? RunRecord::Failed : ended.reason;
                           shown_record_.error = ended.error;
                       }
                       // Without a single row there is nothing to save, and no mark is set.
                       if (keeping_ && !shown_.isEmpty()) {
                           markUnsaved();
                           messages_.message(UNSAVED_ROWS_TEXT);
                       }
                       // Cleared only after the tests above have used it; shown_ itself stays for
                       // "Save Data".
                       keeping_ = false;
                       emit finish_signal();
                   },
                   [this](const PixelEvents& events, bool earlier) { pixelEvents(events, earlier); }}) {
    findSettingsProfiles();
    connectCommonViewSignals();
    loadSettings(default_name_);
}

LifePresenter::~LifePresenter() = default;

void LifePresenter::startMeasurement() {
    if (!mayGiveUpUnsaved())
        return;
    // Both questions come before start_signal, so saying no to either leaves the plot and the
    // earlier rows as they were.
    const bool autoSave =
        view_.getSettings().integer(QStringLiteral("SAVE"), QStringLiteral("auto_save")) != 0;
    if (!autoSave && !view_.askQuestion(SAVING_OFF_TITLE, SAVING_OFF_TEXT))
        return;
    emit start_signal();
    const SettingsDict settings = view_.getSettings();
    view_.resetPlot(settings.intList(DEVICE, PIXEL_LIST));
    saveLastUsed(settings);
    view_.changePlotAxes(settings.section(QStringLiteral("LIFETIME")));
    beginFeed(settings);
    // The earlier rows are not cleared yet: should the test end before it measures, they and their
    // mark are still there. sessionStarted() drops them.
    starting_fresh_ = true;
    starting_record_ = beginRecord(RunRecord::Kind::Lifetime, settings);
    session_.start(settings, starting_record_, autoSave);
}

void LifePresenter::resumeMeasurement(const QString& recordPath, const RunRecord& record,
                                      std::shared_ptr<RunPointer> pointer) {
    emit start_signal();
    // The rows of an earlier test without saving stay for "Save Data"; the resumed test's go to
    // its files.
    starting_fresh_ = false;
    keeping_ = false;
    try {
        view_.setSettings(profileOf(record.settings));
    } catch (const QuarvelError&) {
        // Settings the panels cannot take whole leave them as they are; the run goes on the
        // record's settings regardless.
    }
    // Plot and feed are set up from the record and not from the panels, which may have refused the
    // settings.
    view_.resetPlot(record.settings.intList(DEVICE, PIXEL_LIST));
    view_.changePlotAxes(record.settings.section(QStringLiteral("LIFETIME")));
    beginFeed(record.settings);
    resume_address_ = record.address;
    session_.resume(recordPath, record, std::move(pointer));
}

void LifePresenter::sessionStarted(WorkerSignals* worker_signals, const SettingsDict* measuring) {
    SlotGuard::connect(worker_signals, &WorkerSignals::error, this, &LifePresenter::displayError);
    // Without settings the session is not measuring, so only the error display is connected and no
    // rows are touched.
    if (!measuring)
        return;
    if (feed_)
        feed_->earlierEnd();
    // False for a resumed test, which skips this block and so leaves shown_ and its mark alone.
    if (starting_fresh_) {
        // The new test measures: the rows of the one before are given up (the user agreed).
        starting_fresh_ = false;
        // With automatic saving on, shown_ stays empty and the end of the run sets no mark.
        keeping_ = !session_.autoSave();
        shown_.clear();
        shown_settings_ = *measuring;
        shown_record_ = starting_record_;
        if (unsaved())
            markSaved();
    }
    connect(worker_signals, &WorkerSignals::measdata, this, [this](const QVariant& data) {
        // The signal carries a QVariant; a value of another type is ignored here.
        if (data.userType() == qMetaTypeId<CycleRecord>())
            SlotGuard::invoke([&] {
                const CycleRecord cycle = data.value<CycleRecord>();
                if (keeping_) {
                    // Time 0 on the wall clock, from the first cycle's arrival, as a saving test's
                    // record keeps it.
                    if (!shown_record_.time_origin && !cycle.empty())
                        shown_record_.time_origin = LifetimeSession::timeOriginOf(cycle);
                    shown_.append(cycle);
                }
                view_.plotData(cycle);
                if (feed_)
                    feed_->lifetimeCycle(cycle);
            });
    });
    announceRun(RunProgress::Kind::Lifetime, *measuring, worker_signals);
    // Sent last, when the connections for the new cycles are in place.
    if (const std::optional<LifetimeSession::Resumed>& resumed = session_.resumed())
        emit run_resumed_signal(resumed->origin, resumed->cycles);
}

void LifePresenter::setStatusFeed(StatusFeed* feed) {
    feed_ = feed;
    // With no feed, messages are no longer copied to it. The other methods test feed_ before they
    // use it, so null is allowed.
    if (!feed_) {
        messages_.setAlso({});
        return;
    }
    messages_.setAlso([feed](const QString& text, bool failure) {
        feed->message(StatusFeed::kLifetimeTab, text, failure);
    });
    SlotGuard::connect(feed_, &StatusFeed::snapshot_signal, &view_, &LifetimeView::showFigures);
}

// Called before the session starts or resumes, so that the feed knows the device, pixels and
// duration before the first cycle reaches it.
void LifePresenter::beginFeed(const SettingsDict& settings) {
    if (feed_)
        feed_->lifetimeStarting(settings.text(QStringLiteral("SAVE"), QStringLiteral("device")),
                                settings.intList(DEVICE, PIXEL_LIST),
                                settings.real(QStringLiteral("LIFETIME"), QStringLiteral("duration")));
}

void LifePresenter::announceEnd(const LifetimeSession::Ended& ended) {
    if (!feed_)
        return;
    // Tested first, because a run that never measured has no outcome to report.
    if (!ended.measured) {
        feed_->lifetimeIdle();
        return;
    }
    // A stop by the user wins over the reason in the record. For a failure the text is run_error
    // if there is one, else error, else the fixed sentence.
    if (ended.stopped)
        feed_->lifetimeEnded(RunNotice::Kind::Stopped,
                             QStringLiteral("stopped; the instrument is switched off."));
    else if (ended.reason == RunRecord::Finished)
        feed_->lifetimeEnded(RunNotice::Kind::Finished, QStringLiteral("the test reached its end."));
    else
        feed_->lifetimeEnded(RunNotice::Kind::Failed, ended.run_error.value_or(ended.error.value_or(
                                                          QStringLiteral("the run failed."))));
}

// Serves both new events and, with earlier set, those from before a resumption. Earlier ones still
// mark their pixels in the view, but are neither added to the kept record nor told again as
// messages.
void LifePresenter::pixelEvents(const PixelEvents& events, bool earlier) {
    if (feed_) {
        if (earlier)
            feed_->earlierEnd();
        feed_->pixelEvents(events, !earlier);
    }
    if (keeping_ && !earlier)
        shown_record_.pixel_events << events;
    for (const PixelEvent& event : events) {
        view_.markPixel(event);
        // Those of the run before the cut-off were told then.
        if (earlier)
            continue;
        if (ModelMessages::isFailure(event.reason))
            messages_.failure(event.text);
        else
            messages_.message(event.text);
    }
}

void LifePresenter::saveData() {
    auto saved = std::make_shared<bool>(false);
    // Rows, settings and record are copied as the task is made, so cycles that arrive during the
    // writing do not alter it. Where to save comes from the view now, what was run from
    // shown_settings_.
    writer_.post(
        [saved, cycles = shown_, save = view_.getSettings(), run = shown_settings_, record = shown_record_](
            MessageSink& sink) { *saved = SaveFlow::saveLifetimeRows(cycles, save, run, sink, &record); },
        [this, saved] {
            // A failed save keeps the mark, and the rows stay in shown_ for another try.
            if (*saved)
                markSaved();
        },
        QStringLiteral("the data and settings files of the lifetime test's shown rows"));
}

void LifePresenter::stopMeasurement() {
    session_.stop();
}

bool LifePresenter::finishWriting(std::chrono::milliseconds deadline) {
    return session_.finishWriting(deadline);
}

QStringList LifePresenter::unwritten() const {
    QStringList what = TabPresenter::unwritten();
    // Adds the rows the session still holds to what the base class reports; with none held, the
    // list is the base's own.
    if (const int held = session_.heldRows(); held > 0)
        what << QStringLiteral("%1 row(s) held for data files that refused them").arg(held);
    return what;
}
