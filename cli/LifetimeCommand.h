#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "RunCommand.h"
#include "models/LifeMeasurement.h"
#include "runs/FileWriter.h"
#include "runs/LifetimeRowWriter.h"

class LifetimeJournal;
class RunPointer;

// quarvel-cli lifetime: the data files (header only) and the settings file are created before the
// run, as the lifetime tab does with automatic saving on, and every cycle's rows are appended, and
// synced to the disk, as soon as the cycle arrives, on a writer thread as the tab does; rows a file
// refuses for a while are kept and written late (LifetimeRows). The run keeps its record beside the settings
// file and a pointer to it in the user's state folder. With --resume it goes on with a test that a
// crash or a power cut cut off, in the same files.
class LifetimeCommand : public RunCommand {
    Q_OBJECT
public:
    LifetimeCommand(const CliOptions& options, Console& console, QObject* parent = nullptr);
    ~LifetimeCommand() override;

protected:
    ProfileSettings::Tab tab() const override { return ProfileSettings::Tab::Lifetime; }
    bool loadSettings() override;
    QString startedText() const override;
    bool prepare() override;
    Worker* createWorker() override;
    void requestStop() override;
    void onData(const QVariant& record) override;
    void onResult(const QVariant& value) override;
    RunProgress::Kind progressKind() const override { return RunProgress::Kind::Lifetime; }
    void earlierData(const std::function<void(const QVariant& record)>& each) override;
    int finish() override;

private:
    // --resume: the record taken (its pointer held), its files made ready. False refuses.
    bool prepareResume();
    // The rows of the run go to files_, counted in its record.
    void beginRows();
    void onPixelEvents(const PixelEvents& events);

    std::unique_ptr<LifeMeasurement> model_;
    FileWriter writer_;
    LifetimeRowWriter rows_;
    QStringList files_; // the data files in pixel-list order
    int cycles_ = 0;
    bool haveResult_ = false;
    bool reachedDuration_ = false;

    // Used on the writer thread while the run goes, on this one before and after.
    std::shared_ptr<LifetimeJournal> journal_;
    bool originPending_ = false;
    // --resume
    QString recordPath_;
    RunRecord resumedRecord_;
    std::shared_ptr<RunPointer> pointer_;
    std::optional<LifeMeasurement::Resume> resume_;
    bool endPassed_ = false;
};
