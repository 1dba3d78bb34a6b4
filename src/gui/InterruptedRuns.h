#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include "runs/RunRecord.h"

class InstrumentQueries;
class LifePresenter;
class LifetimeView;
class QMessageBox;
class QWidget;
class RunPointer;

// The lifetime tests a crash, a power cut or a forced reboot cut off, found at start-up: a pointer
// in the state folder whose process is gone, to a record still "running". Once the window is up,
// each is put to the user in turn as the question "Interrupted Lifetime Test" with "Resume" (the
// lifetime tab goes on with it) and "Switch Off" (its system is switched off and its record ends as
// "interrupted"). The question cannot be dismissed without an answer: the device may still be held
// at its hold voltage.
class InterruptedRuns : public QObject {
    Q_OBJECT
public:
    InterruptedRuns(QWidget& window, InstrumentQueries& queries, LifePresenter& life, LifetimeView& lifeView,
                    QObject* parent = nullptr);
    ~InterruptedRuns() override;

    static inline const QString TITLE = QStringLiteral("Interrupted Lifetime Test");
    static inline const QString RESUME = QStringLiteral("Resume");
    static inline const QString SWITCH_OFF = QStringLiteral("Switch Off");
    static QString noneText() { return QStringLiteral("No interrupted lifetime test to resume."); }

    // Looks for cut-off tests on the query thread (their records may lie on a slow share), then
    // asks about each.
    void check();
    // File > "Resume Interrupted Test...": the tests whose resume found their system down are asked
    // about again, with any cut-off test found since; the lifetime tab says so when there is none.
    void askAgain();
    // A test whose resume found its system down waits here, its pointer held, to be asked again.
    bool resumable() const { return !kept_.isEmpty(); }
    // The question on screen, null when none.
    QMessageBox* question() const { return question_; }

    // The question's text: the device label, the pixels, the address and the time of the last row.
    static QString questionText(const RunRecord& record, const std::optional<QDateTime>& lastRow);

signals:
    // Every test found has been answered (or none was found).
    void settled();
    // "Resume" was chosen: the test goes on in the lifetime tab (or says there why it cannot).
    void resuming();
    // Whether a test waits to be asked about again (resumable()).
    void resumable_changed(bool resumable);

private:
    struct Found {
        QString path;
        RunRecord record;
        std::optional<QDateTime> last_row;
        std::shared_ptr<RunPointer> pointer;
    };
    void askNext();
    void answered(const Found& found, bool resume);
    // The lifetime tab's resume found its system down: the test is kept to be asked about again.
    void resumeUnreachable();

    QWidget& window_;
    InstrumentQueries& queries_;
    LifePresenter& life_;
    LifetimeView& life_view_;
    QList<Found> found_;
    std::optional<Found> resuming_; // handed to the lifetime tab, until its run ends
    QList<Found> kept_;             // resumes whose system did not answer
    bool asked_again_ = false;      // the user asked from the menu
    QPointer<QMessageBox> question_;
};
