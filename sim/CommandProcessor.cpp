/*
 * Carries each command through the fault plan and the instrument and returns what the transport
 * should do with it. process() first turns away commands that arrive while the system is away,
 * then lets an Away or Close fault stop the command before the instrument sees it, and applies the
 * other faults to the finished reply. faultApplies() keeps the counters that choose the commands
 * to hit, so process() calls it at most once per command.
 */
#include "CommandProcessor.h"

#include "WireFormat.h"

const QByteArray CommandProcessor::kGarbage = QByteArrayLiteral("#?garbage{%&}\n");
const QByteArray CommandProcessor::kBadUtf8 = QByteArrayLiteral("\xff\xfe\xc3\x28\n");

namespace {
struct ModeName {
    FaultMode mode;
    const char* name;
};
const ModeName kModes[] = {
    {FaultMode::None, "none"},        {FaultMode::Close, "close"},   {FaultMode::Garbage, "garbage"},
    {FaultMode::BadUtf8, "bad-utf8"}, {FaultMode::Silent, "silent"}, {FaultMode::Stream, "stream"},
    {FaultMode::Trip, "trip"},        {FaultMode::Away, "away"},
};
} // namespace

FaultMode faultModeFromText(const QString& text, bool* ok) {
    for (const ModeName& m : kModes) {
        if (text == QLatin1String(m.name)) {
            if (ok)
                *ok = true;
            return m.mode;
        }
    }
    // Tells an unknown name apart from a real "none", as both return None.
    if (ok)
        *ok = false;
    return FaultMode::None;
}

QString faultModeText(FaultMode mode) {
    for (const ModeName& m : kModes)
        if (m.mode == mode)
            return QString::fromLatin1(m.name);
    return QStringLiteral("none");
}

QByteArray streamBlock(const QByteArray& reply) {
    QByteArray block;
    if (reply.isEmpty())
        return block;
    // Whole copies only, so the block can pass 4096: a 6-byte reply is repeated 683 times to 4098
    // bytes. An empty reply would never end the loop.
    while (block.size() < 4096)
        block += reply;
    return block;
}

CommandProcessor::CommandProcessor(Instrument& instrument, CommandLog& log, FaultPlan faults, int latencyMs)
    : instrument_(instrument), log_(log), faults_(std::move(faults)), latencyMs_(latencyMs) {}

bool CommandProcessor::faultApplies(const QString& command, bool replies) {
    if (faults_.mode == FaultMode::None)
        return false;
    if (!faults_.match.isEmpty() && !command.startsWith(faults_.match))
        return false;
    // With a match, the commands served first are matching ones: a test can then hit, say, the
    // fourth reading of one sensor whatever else was sent before it.
    const int seen = faults_.match.isEmpty() ? commands_ : ++matched_;
    // process() has already counted this command, so with after = 3 the fourth one is the first
    // that can be hit.
    if (seen <= faults_.after)
        return false;
    if (faults_.count >= 0 && faulted_ >= faults_.count)
        return false;
    switch (faults_.mode) {
    case FaultMode::Close:
        break;
    case FaultMode::Away:
        // Without a count the system goes away once.
        if (faults_.count < 0 && faulted_ >= 1)
            return false;
        break;
    case FaultMode::Trip:
        // Returning before faulted_ is raised keeps other commands from using up the count.
        if (!command.startsWith(QLatin1String("smu1 get error")))
            return false;
        break;
    default:
        // Faults of the reply only touch commands that are answered.
        if (!replies)
            return false;
        break;
    }
    ++faulted_;
    return true;
}

bool CommandProcessor::away() const {
    // The clock is invalid until the first Away fault; afterwards the period ends by itself as
    // time passes.
    return away_clock_.isValid() && away_clock_.elapsed() < away_for_ms_;
}

Action CommandProcessor::process(int connection, const QString& command) {
    Action action;
    action.delayMs = latencyMs_;
    if (away()) {
        // A command already on its way when the system went: it never reaches the instrument.
        log_.write(connection, QStringLiteral("note"), QStringLiteral("away, not served: %1").arg(command));
        action.kind = Action::Close;
        return action;
    }
    ++commands_;
    log_.write(connection, QStringLiteral("cmd"), command);

    if (faults_.mode == FaultMode::Away && faultApplies(command, false)) {
        log_.write(connection, QStringLiteral("fault"),
                   QStringLiteral("away for %1 ms").arg(faults_.away_ms));
        // Started before on_away runs, so a callback that asks away() sees the new period.
        away_clock_.start();
        away_for_ms_ = faults_.away_ms;
        if (on_away)
            on_away(faults_.away_ms);
        action.kind = Action::Close;
        return action;
    }
    if (faults_.mode == FaultMode::Close && faultApplies(command, false)) {
        log_.write(connection, QStringLiteral("fault"), QStringLiteral("close"));
        action.kind = Action::Close;
        return action;
    }

    const Instrument::Result result = instrument_.handle(command);
    if (!result.note.isEmpty())
        log_.write(connection, QStringLiteral("note"), result.note);
    action.kind = result.replies ? Action::Reply : Action::Nothing;
    action.delayMs += result.busyMs;
    action.bytes = result.bytes;

    // The command has run by now: these faults spoil the answer but leave the instrument's new
    // state in place.
    if (faults_.mode != FaultMode::Close && faults_.mode != FaultMode::Away &&
        faultApplies(command, result.replies)) {
        log_.write(connection, QStringLiteral("fault"), faultModeText(faults_.mode));
        switch (faults_.mode) {
        case FaultMode::Garbage:
            action.bytes = kGarbage;
            break;
        case FaultMode::BadUtf8:
            action.bytes = kBadUtf8;
            break;
        case FaultMode::Silent:
            action.kind = Action::Nothing;
            action.bytes.clear();
            break;
        case FaultMode::Stream:
            action.kind = Action::Stream;
            break;
        case FaultMode::Trip:
            // The explicit length keeps the closing zero byte, which the instrument's own flag
            // reply carries too.
            action.bytes = QByteArray("true\0", 5);
            break;
        default:
            break;
        }
    }
    // Logged after the fault so the line shows the altered bytes; silent and streamed answers
    // leave no reply line.
    if (action.kind == Action::Reply)
        log_.write(connection, QStringLiteral("reply"), WireFormat::escaped(action.bytes));
    return action;
}
