/*
 * Finds lifetime tests that were cut off and asks the user, one box at a time, whether to resume
 * them or switch their system off. check() reads pointers and records on the query thread and
 * appends what it finds to found_ on the window's thread. askNext() takes one finding from there,
 * and answered() acts on the choice and calls askNext() again until none is left. The query steps
 * work on local data only, so the lists need no lock.
 */
#include "gui/InterruptedRuns.h"

#include <QMessageBox>
#include <QPushButton>

#include "common/Errors.h"
#include "common/Logger.h"
#include "gui/InstrumentQueries.h"
#include "presenters/LifePresenter.h"
#include "presenters/ViewMessages.h"
#include "runs/CollectingSink.h"
#include "runs/LifetimeResume.h"
#include "runs/RunPointer.h"
#include "views/LifetimeView.h"

namespace {

// Used from the window's thread and the query thread; C++ guarantees that the static is
// initialised only once.
const Logger& log() {
    static const Logger logger(QStringLiteral("gui.InterruptedRuns"));
    return logger;
}

QString timeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

InterruptedRuns::InterruptedRuns(QWidget& window, InstrumentQueries& queries, LifePresenter& life,
                                 LifetimeView& lifeView, QObject* parent)
    : QObject(parent), window_(window), queries_(queries), life_(life), life_view_(lifeView) {
    connect(&life_, &LifePresenter::resume_unreachable_signal, this, &InterruptedRuns::resumeUnreachable);
    // A resume that went on (or ended otherwise) is the lifetime tab's: its pointer goes with its end.
    connect(&life_, &LifePresenter::finish_signal, this, [this] { resuming_.reset(); });
}

InterruptedRuns::~InterruptedRuns() = default;

void InterruptedRuns::check() {
    queries_.ask([this] {
        QList<Found> found;
        for (std::unique_ptr<RunPointer>& claimed : RunPointer::claimOrphans()) {
            // Shared, because a Found is copied into lists and into lambdas held by std::function,
            // which must be copyable.
            std::shared_ptr<RunPointer> pointer(std::move(claimed));
            RunRecord record;
            try {
                record = RunRecord::read(pointer->recordPath());
            } catch (const FileNotFoundError&) {
                // The record and its folder are gone: there is nothing left to resume or to name.
                log().warning(QStringLiteral("The record %1 of an interrupted lifetime test is gone.")
                                  .arg(pointer->recordPath()));
                pointer->remove();
                continue;
            } catch (const QuarvelError& e) {
                // Perhaps on a share that is not there yet: asked again at the next start.
                log().warning(QString::fromUtf8(e.what()));
                continue;
            }
            if (record.kind != RunRecord::Kind::Lifetime || record.end_reason != RunRecord::Running) {
                // The test ended but its process went before the pointer did.
                pointer->remove();
                continue;
            }
            // The row's time counts in seconds from the record's origin: 90.5 becomes 90500 ms
            // after it. Without a row lastRow stays empty and the question says "none".
            std::optional<QDateTime> lastRow;
            if (const std::optional<double> time = LifetimeResume::lastRowTime(record, pointer->recordPath()))
                lastRow = LifetimeResume::originOf(record).addMSecs(qint64(*time * 1000.0));
            found << Found{pointer->recordPath(), record, lastRow, pointer};
        }
        return std::function<void()>([this, found] {
            // Appended, not assigned, since findings of an earlier check may still wait for their
            // question.
            found_ << found;
            // Only a check started by askAgain() reports that there is nothing, and only when no
            // question is open or waiting; any other check stays silent.
            if (asked_again_ && found_.isEmpty() && !question_)
                ViewMessages<LifetimeView>(life_view_).message(noneText());
            asked_again_ = false;
            askNext();
        });
    });
}

// The kept findings go back into found_ with the pointers they hold. The questions start only
// after check() has added its own findings, when its last step calls askNext().
void InterruptedRuns::askAgain() {
    found_ << kept_;
    kept_.clear();
    emit resumable_changed(false);
    asked_again_ = true;
    check();
}

// Does nothing unless a resume started from here is still noted in resuming_. The finding moves to
// kept_, pointer included, where askAgain() picks it up.
void InterruptedRuns::resumeUnreachable() {
    if (!resuming_)
        return;
    kept_ << *resuming_;
    resuming_.reset();
    emit resumable_changed(true);
}

QString InterruptedRuns::questionText(const RunRecord& record, const std::optional<QDateTime>& lastRow) {
    QStringList pixels;
    // intList() throws on a missing key, so a record without a pixel list is asked about with an
    // empty Pixels line.
    if (record.settings.contains(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")))
        for (int pixel : record.settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list")))
            pixels << QString::number(pixel);
    // The four texts go into a single arg() call, which replaces all places in one pass; with
    // chained calls a device label containing "%2" would be taken for a place itself.
    return QStringLiteral("A lifetime test was cut off before its end, and its system may still hold the "
                          "device at its hold voltage.\n\n"
                          "Device label: %1\nPixels: %2\nAddress: %3\nLast row written: %4\n\n"
                          "\"Resume\" goes on with the test in its data files; \"Switch Off\" switches the "
                          "system off and ends the test.")
        .arg(record.device(), pixels.join(QStringLiteral(", ")), record.address,
             lastRow ? timeText(*lastRow) : QStringLiteral("none"));
}

// Keeps to one open box: while question_ is set a call returns at once, and the answer to that box
// calls again. settled() is emitted whenever neither an open box nor a finding remains.
void InterruptedRuns::askNext() {
    if (question_)
        return;
    if (found_.isEmpty()) {
        emit settled();
        return;
    }
    // The finding leaves the list here and lives on in the two button lambdas until one is
    // clicked.
    const Found found = found_.takeFirst();
    log().info(QStringLiteral("Interrupted lifetime test found: %1").arg(found.path));
    auto* box = new QMessageBox(QMessageBox::Question, TITLE, questionText(found.record, found.last_row),
                                QMessageBox::NoButton, &window_);
    // open() returns at once, so the box must outlive this function; it deletes itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* resume = box->addButton(RESUME, QMessageBox::AcceptRole);
    // Neither button rejects: without an answer the question stays.
    QPushButton* switchOff = box->addButton(SWITCH_OFF, QMessageBox::DestructiveRole);
    box->setDefaultButton(resume);
    // The lifetime tab runs one test at a time.
    resume->setEnabled(!life_.running());
    connect(resume, &QPushButton::clicked, this, [this, found] { answered(found, true); });
    connect(switchOff, &QPushButton::clicked, this, [this, found] { answered(found, false); });
    // Set before the box opens, so that a check finishing meanwhile does not put a second box on
    // top.
    question_ = box;
    box->open();
}

// question_ has to be cleared before askNext() at the end, which would otherwise return without
// asking.
void InterruptedRuns::answered(const Found& found, bool resume) {
    // The box closes itself on either button.
    question_.clear();
    if (resume) {
        log().info(QStringLiteral("Resuming %1").arg(found.path));
        // Noted before resumeMeasurement(), so that a signal emitted during that call already
        // finds it; resumeUnreachable() would otherwise drop the finding.
        resuming_ = found;
        emit resuming();
        life_.resumeMeasurement(found.path, found.record, found.pointer);
    } else {
        log().info(QStringLiteral("Switching off the system of %1").arg(found.path));
        // Switching off runs on the query thread, away from the view. Its messages are gathered in
        // the sink, which the returned step shares and replays once it is back on the window's
        // thread.
        queries_.ask([this, found] {
            auto sink = std::make_shared<CollectingSink>();
            LifetimeResume::switchOff(found.record, found.path, found.pointer, *sink);
            // Back on the window's thread, in the lifetime tab's log.
            return std::function<void()>([this, sink] {
                ViewMessages<LifetimeView> messages(life_view_);
                sink->replayTo(messages);
            });
        });
    }
    // The next question does not wait for the switch-off, which may still be queued. If a resumed
    // test is running by now, the next box has its resume button disabled.
    askNext();
}
