#pragma once

#include <memory>

#include "RunCommand.h"
#include "common/Records.h"
#include "runs/SweepSession.h"

class IVLMeasurement;

// quarvel-cli ivl: a driver of a sweep session (SweepSession), one sweep per selected pixel; the
// data and settings files are written after the run, as the characterisation tab does with
// automatic saving on. A terminal has no later "Save Data", so a run stopped by Ctrl+C or SIGTERM,
// or ended by a failure, still saves the points measured so far, and says so. Every file name is
// tried before the run; data that still cannot be saved after it go to a recovery folder, so a
// measured sweep is never lost.
class IvlCommand : public RunCommand {
    Q_OBJECT
public:
    IvlCommand(const CliOptions& options, Console& console, QObject* parent = nullptr);
    ~IvlCommand() override;

protected:
    ProfileSettings::Tab tab() const override { return ProfileSettings::Tab::Characterisation; }
    bool check() override;
    void begin() override;
    void requestStop() override;
    RunProgress::Kind progressKind() const override { return RunProgress::Kind::Sweep; }

private:
    // The exit status of the session's end, with the lines that tell it.
    int statusOf(const SweepSession::Ended& ended);
    // Writes data the save folder did not take to a recovery folder, and says where.
    void recover(const ResultsByPixel& data);

    std::unique_ptr<IVLMeasurement> model_;
    SweepSession session_;
};
