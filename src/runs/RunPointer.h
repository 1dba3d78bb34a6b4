#pragma once

#include <memory>
#include <vector>

#include <QString>

class QLockFile;
struct RunRecord;

// The pointer to the record of a lifetime test under way, in the user's state folder, and the lock
// that says a living process runs it. The process that runs the test (or resumes it) holds the lock
// until the test ends; the kernel lets go of it when the process dies, so at the next start a
// pointer whose lock can be taken belongs to a test that was cut off. Two processes can never hold
// the same pointer, so a test is resumed at most once.
class RunPointer {
public:
    ~RunPointer(); // lets go of the lock and keeps the pointer
    RunPointer(const RunPointer&) = delete;
    RunPointer& operator=(const RunPointer&) = delete;

    // Points at a record and takes the pointer's lock, for a test this process starts or resumes.
    // nullptr with the reason for the user when another process holds it (named with the path it
    // went through and its process id) or the state folder cannot take it. Every path to one test
    // meets at one lock: it is keyed by the record's run id, or, for a record without one, by the
    // record's canonical path (PathKey).
    static std::unique_ptr<RunPointer> claim(const RunRecord& record, const QString& recordPath,
                                             QString* reason);
    // Every pointer whose process is gone, taken by this process (locks held), oldest first.
    static std::vector<std::unique_ptr<RunPointer>> claimOrphans();

    QString recordPath() const { return record_path_; }
    // The test has ended: the pointer goes, then the lock.
    void remove();

    // <state folder>/Lifetime Runs; the state folder is QStandardPaths::AppLocalDataLocation.
    static QString folder();

private:
    RunPointer(QString pointerFile, QString recordPath, std::unique_ptr<QLockFile> lock);
    static std::unique_ptr<QLockFile> lockFor(const QString& pointerFile);

    QString pointer_file_;
    QString record_path_;
    std::unique_ptr<QLockFile> lock_;
};
