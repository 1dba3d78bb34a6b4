/*
 * Helpers that let the file tests meet conditions an ordinary sandbox lacks: a path that refuses
 * writes even from root, and Python as a second reader of the files. The lock is put on and taken
 * off by external system tools, and it is confirmed by a real write attempt before it is reported
 * as working. The Python helpers pass a script on the command line and hand back its exit code or
 * its parsed output. Failures in the JSON and writing helpers are recorded against the running
 * test without ending it, so callers still have to check what they get.
 */
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace FilesTest {

namespace {

// True only for a normal exit with code 0. Standard error is merged into the output, so the text
// can serve as the reason when a tool refuses.
bool run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        if (output)
            *output = program + QStringLiteral(" could not be started");
        return false;
    }
    process.waitForFinished(30000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Really creates a file, because permission bits say little when running as root. QTemporaryFile
// deletes the probe when it goes out of scope.
bool creatable(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral("/probe-XXXXXX"));
    return probe.open();
}

} // namespace

LockedFolder::LockedFolder(const QString& path) : path_(path) {
    // A path that does not exist becomes a folder; an existing file stays a file and can then only
    // be locked by chattr, as a tmpfs needs a folder to be mounted on.
    if (!QFileInfo::exists(path_))
        QDir().mkpath(path_);
    const bool folder = QFileInfo(path_).isDir();
    QString out;
    const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
    if (!chattr.isEmpty() && run(chattr, {QStringLiteral("+i"), path_}, &out)) {
        how_ = How::Immutable;
    } else {
        reason_ = QStringLiteral("chattr +i: %1").arg(out);
        const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"));
        if (folder && !mount.isEmpty() &&
            run(mount,
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("ro,size=64k"), QStringLiteral("tmpfs"), path_},
                &out))
            how_ = How::Mount;
        else
            reason_ += QStringLiteral("; read-only tmpfs mount: %1").arg(out);
    }
    // A tool's success is not taken as proof: a folder is probed with a new file, a file by
    // opening it for appending, which leaves its content alone if the lock did not hold.
    ok_ = how_ != How::None && (folder ? !creatable(path_) : !QFile(path_).open(QIODevice::Append));
    if (how_ != How::None && !ok_)
        reason_ = QStringLiteral("the path still accepts writes");
}

// Goes by how_ and not by ok_, so a lock that was applied but failed the probe is undone as well.
LockedFolder::~LockedFolder() {
    // The sandbox can only be removed once the folder is ordinary again.
    if (how_ == How::Immutable)
        run(QStandardPaths::findExecutable(QStringLiteral("chattr")), {QStringLiteral("-i"), path_});
    else if (how_ == How::Mount)
        run(QStandardPaths::findExecutable(QStringLiteral("umount")), {path_});
}

QString python() {
    // Looked up once per process; an empty result is kept too.
    static const QString found = [] {
        // The system interpreter first: the sandbox's HOME hides per-user shims.
        const QString system =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
    }();
    return found;
}

int runPython(const QString& script, const QStringList& args, QString* errors) {
    QProcess process;
    process.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    process.waitForFinished(60000);
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    // A crash gives -1, which keeps it apart from the script's own exit codes.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QJsonDocument runPythonJson(const QString& script, const QStringList& args) {
    QProcess process;
    process.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    process.waitForFinished(60000);
    // Standard output is read apart from standard error, so warnings cannot spoil the JSON.
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (doc.isNull())
        ADD_FAILURE() << "python3 printed no JSON: " << out.toStdString();
    return doc;
}

// Gives the raw bytes with no line-end translation, so "\r\n" can be compared exactly. A file that
// cannot be opened looks the same as an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(bytes);
}

} // namespace FilesTest
