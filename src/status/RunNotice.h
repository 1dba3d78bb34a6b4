#pragma once

#include <QString>

// Something about a run that its user should hear of away from the bench.
struct RunNotice {
    enum class Kind { Finished, Failed, Stopped, SwitchedOut };
    Kind kind = Kind::Finished;
    QString title; // "Lifetime test finished"
    QString text;  // what happened, for the body of the notification

    // "finished", "failed", "stopped", "switched out": the webhook document's "event".
    static QString eventName(Kind kind);
};
