/*
 * Keeps a status bar label in step with an optional RunProgress, whose presence marks an active
 * run. Starting a run creates it, the run's events feed it and finishing drops it. Each change
 * ends in refresh, which the one-second timer also calls so that the text moves on between events.
 */
#include "gui/RunStatus.h"

#include <QLabel>
#include <QStatusBar>

RunStatus::RunStatus(QStatusBar* bar) : QObject(bar), label_(new QLabel(bar)) {
    label_->setObjectName(QStringLiteral("run_status"));
    label_->setAccessibleName(QStringLiteral("Run progress"));
    label_->setVisible(false);
    // Clear of the window's edge, where the bar has no size grip to keep the text off it.
    label_->setContentsMargins(0, 0, 8, 0);
    bar->addPermanentWidget(label_);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &RunStatus::refresh);
}

void RunStatus::runStarted(RunProgress::Kind kind, const SettingsDict& settings) {
    // Replaces progress left from an earlier run, so a start with no finish before it begins
    // afresh.
    progress_.emplace(kind, settings);
    timer_.start();
    refresh();
}

void RunStatus::runResumed(const QDateTime& origin, int cycles) {
    if (!progress_)
        return;
    progress_->resumeFrom(origin, cycles);
    refresh();
}

void RunStatus::next(const QString& pixel) {
    if (!progress_)
        return;
    progress_->next(pixel);
    refresh();
}

void RunStatus::data(const QVariant& record) {
    if (!progress_)
        return;
    progress_->data(record);
    refresh();
}

void RunStatus::runFinished() {
    progress_.reset();
    timer_.stop();
    refresh();
}

void RunStatus::refresh() {
    const QString text = progress_ ? progress_->text() : QString();
    label_->setText(text);
    label_->setVisible(!text.isEmpty());
}
