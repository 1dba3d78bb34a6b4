#pragma once

#include <memory>

#include <QString>

#include "RunCommand.h"
#include "presenters/FileWriter.h"
#include "presenters/LifetimeRowWriter.h"

class LifeMeasurement;

// quarvel-cli lifetime: the data files (header only) and the settings file are created before the
// run, as the lifetime tab does with automatic saving on, and every cycle's rows are appended, and
// synced to the disk, as soon as the cycle arrives, on a writer thread as the tab does; rows a file
// refuses for a while are kept and written late (LifetimeRows).
class LifetimeCommand : public RunCommand {
    Q_OBJECT
public:
    LifetimeCommand(const CliOptions& options, Console& console, QObject* parent = nullptr);
    ~LifetimeCommand() override;

protected:
    ProfileSettings::Tab tab() const override { return ProfileSettings::Tab::Lifetime; }
    bool prepare() override;
    Worker* createWorker() override;
    void requestStop() override;
    void onData(const QVariant& record) override;
    void onResult(const QVariant& value) override;
    RunProgress::Kind progressKind() const override { return RunProgress::Kind::Lifetime; }
    int finish() override;

private:
    std::unique_ptr<LifeMeasurement> model_;
    FileWriter writer_;
    LifetimeRowWriter rows_;
    int cycles_ = 0;
    bool haveResult_ = false;
    bool reachedDuration_ = false;
};
