#pragma once

#include <QString>

// Where the run and save sequences shared by the window and quarvel-cli report to: a tab's message
// log (failures in red) or the runner's console (failures on standard error).
class MessageSink {
public:
    virtual ~MessageSink();

    // Progress and confirmations, in the normal colour.
    virtual void message(const QString& text) = 0;
    // Refused actions and file failures, in red.
    virtual void failure(const QString& text) = 0;
};
