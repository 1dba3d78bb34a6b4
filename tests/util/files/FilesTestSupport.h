#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace FilesTest {

// A folder in which nothing can be created, or an existing file that cannot be written, not even by
// root: marked immutable (chattr +i) where the file system supports it, else (folders only) a
// read-only tmpfs mounted over it. ok() is false, with a reason, when neither works here (not root,
// no chattr, no mount rights); tests then skip.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path);
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    bool ok() const { return ok_; }
    const QString& reason() const { return reason_; }
    const QString& path() const { return path_; }

private:
    enum class How { None, Immutable, Mount };
    QString path_;
    How how_ = How::None;
    bool ok_ = false;
    QString reason_;
};

// python3 for the independent readers; empty when absent.
QString python();

// Runs a python3 script with arguments and parses its standard output as JSON. Fails the current
// test (and returns a null document) when the script fails.
QJsonDocument runPythonJson(const QString& script, const QStringList& args);

// Runs a python3 script; returns its exit code, putting standard error into `errors`.
int runPython(const QString& script, const QStringList& args, QString* errors = nullptr);

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

} // namespace FilesTest

// Skips the current test when python3 is not installed.
#define FILES_REQUIRE_PYTHON()                                                                               \
    do {                                                                                                     \
        if (FilesTest::python().isEmpty())                                                                   \
            GTEST_SKIP() << "python3 not found: independent-reader check skipped";                           \
    } while (0)
