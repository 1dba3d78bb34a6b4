#pragma once

#include <memory>

#include <QString>

#include "RunCommand.h"
#include "models/LifeMeasurement.h"
#include "runs/LifetimeSession.h"

class RunPointer;

// quarvel-cli lifetime: a driver of a lifetime session (LifetimeSession), which creates the data
// files and the record before the run, as the lifetime tab does with automatic saving on, writes
// every cycle's rows as it arrives and ends the record after the last row. With --resume it goes on
// with a test that a crash or a power cut cut off, in the same files.
class LifetimeCommand : public RunCommand {
    Q_OBJECT
public:
    LifetimeCommand(const CliOptions& options, Console& console, QObject* parent = nullptr);
    ~LifetimeCommand() override;

protected:
    ProfileSettings::Tab tab() const override { return ProfileSettings::Tab::Lifetime; }
    bool loadSettings() override;
    bool check() override;
    void begin() override;
    void requestStop() override;
    RunProgress::Kind progressKind() const override { return RunProgress::Kind::Lifetime; }

private:
    // The exit status of the session's end, with the lines that tell it.
    int statusOf(const LifetimeSession::Ended& ended);

    std::unique_ptr<LifeMeasurement> model_;
    LifetimeSession session_;
    // --resume: the record taken, its pointer held.
    QString recordPath_;
    RunRecord resumedRecord_;
    std::shared_ptr<RunPointer> pointer_;
};
