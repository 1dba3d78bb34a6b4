#pragma once

#include <QString>

#include "runs/MessageSink.h"

// Output of the headless runner: time-stamped message lines on standard output, failures on
// standard error, and, when standard error is a terminal, one progress line that is redrawn in
// place and kept below the messages.
class Console : public MessageSink {
public:
    explicit Console(bool showProgress);

    void message(const QString& text) override; // stdout: "2026-05-01 10:22:33  text"
    void failure(const QString& text) override; // stderr, same layout
    void progress(const QString& line);
    void endProgress(); // leaves the terminal on a fresh line

    bool showsProgress() const { return showProgress_; }
    static QString stamped(const QString& text);

private:
    void clearProgress();
    void drawProgress();

    bool showProgress_;
    QString progressLine_;
    int drawnWidth_ = 0;
};
