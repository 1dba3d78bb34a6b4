#pragma once

#include <functional>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include "CommandLog.h"
#include "Instrument.h"

// Injected faults, for tests of the application's error paths.
enum class FaultMode {
    None,
    Close,   // close the connection instead of answering (any command)
    Garbage, // answer text that is no valid reply
    BadUtf8, // answer bytes that are not UTF-8
    Silent,  // never answer
    Stream,  // answer without ever pausing, until the peer goes away
    Trip,    // the channel's error flag reads as set
    Away,    // the system goes away for a while (a cable pulled, a power cut): the connection is
             // dropped, new ones are refused (TCP) or the line stays silent (serial), then it is back
};

FaultMode faultModeFromText(const QString& text, bool* ok = nullptr);
QString faultModeText(FaultMode mode);

struct FaultPlan {
    FaultMode mode = FaultMode::None;
    int after = 0;       // the first `after` commands (counted over all connections; only matching ones
                         // when `match` is set) are served normally
    int count = -1;      // how many commands the fault hits; -1: every later one
    QString match;       // only commands that begin with this text (empty: all)
    int away_ms = 10000; // Away: how long the system stays away each time
};

// What a transport does with one command.
struct Action {
    enum Kind { Reply, Nothing, Close, Stream };
    Kind kind = Nothing;
    QByteArray bytes;
    int delayMs = 0;
};

// The reply repeated to a block of a few kilobytes, what a streaming fault sends per tick.
QByteArray streamBlock(const QByteArray& reply);

// Runs commands against the instrument, applies the fault plan and the reply latency, and records
// everything in the command log. Shared by the TCP server and the serial line.
class CommandProcessor {
public:
    static const QByteArray kGarbage;
    static const QByteArray kBadUtf8;

    CommandProcessor(Instrument& instrument, CommandLog& log, FaultPlan faults = {}, int latencyMs = 0);

    Action process(int connection, const QString& command);
    // Whether the system is away now (the Away fault); commands that still arrive go unanswered.
    bool away() const;
    // Called when an Away fault begins, with how long it lasts; the front ends drop their
    // connections and come back after it.
    std::function<void(int ms)> on_away;
    CommandLog& log() { return log_; }
    Instrument& instrument() { return instrument_; }
    int commandCount() const { return commands_; }

private:
    bool faultApplies(const QString& command, bool replies);

    Instrument& instrument_;
    CommandLog& log_;
    FaultPlan faults_;
    int latencyMs_;
    int commands_ = 0;
    int matched_ = 0; // commands that began with the match
    int faulted_ = 0;
    QElapsedTimer away_clock_; // started when the system went away
    int away_for_ms_ = 0;
};
