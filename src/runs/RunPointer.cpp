#include "runs/RunPointer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "common/PathKey.h"
#include "runs/RunRecord.h"

namespace {

const QString kRecordKey = QStringLiteral("record");

QString recordIn(const QString& pointerFile) {
    QFile file(pointerFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(kRecordKey).toString();
}

// One pointer per test, whoever starts or resumes it and by whatever path: two processes reaching
// for the same test meet at the same lock. A record written by this version carries its run's id,
// which no link, drive letter or share name changes; an older one is known by its canonical path.
QString pointerFileFor(const RunRecord& record, const QString& recordPath) {
    QString key;
    if (!record.run_id.isEmpty()) {
        key = QStringLiteral("run:") + record.run_id;
    } else {
        const QString canonical = PathKey::of(recordPath);
        key = QStringLiteral("path:") +
              (canonical.isEmpty() ? QFileInfo(recordPath).absoluteFilePath() : canonical);
    }
    const QByteArray id = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(RunPointer::folder()).filePath(QString::fromLatin1(id) + QStringLiteral(".json"));
}

// Who holds a pointer's lock, for the user: the path it went through, its program and process.
QString holderOf(const QString& pointerFile, const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString program;
    QStringList parts;
    if (lock.getLockInfo(&pid, &host, &program)) {
        parts << QStringLiteral("%1, process %2")
                     .arg(program.isEmpty() ? QStringLiteral("Quarvel") : program)
                     .arg(pid);
        if (!host.isEmpty())
            parts.last() += QStringLiteral(" on %1").arg(host);
    }
    QString text = QStringLiteral("Another Quarvel process");
    if (!parts.isEmpty())
        text += QStringLiteral(" (%1)").arg(parts.join(QString()));
    text += QStringLiteral(" is running or resuming this lifetime test");
    if (const QString through = recordIn(pointerFile); !through.isEmpty())
        text += QStringLiteral(", through %1").arg(QDir::toNativeSeparators(through));
    return text + QStringLiteral(". It is not run twice; stop that process first to go on with it here.");
}

} // namespace

RunPointer::RunPointer(QString pointerFile, QString recordPath, std::unique_ptr<QLockFile> lock)
    : pointer_file_(std::move(pointerFile)), record_path_(std::move(recordPath)), lock_(std::move(lock)) {}

RunPointer::~RunPointer() = default;

QString RunPointer::folder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("Lifetime Runs"));
}

std::unique_ptr<QLockFile> RunPointer::lockFor(const QString& pointerFile) {
    QString lockPath = pointerFile;
    lockPath.chop(int(qstrlen(".json")));
    auto lock = std::make_unique<QLockFile>(lockPath + QStringLiteral(".lock"));
    // A test runs for days: the lock is taken over only when its process is gone, never for its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

std::unique_ptr<RunPointer> RunPointer::claim(const RunRecord& record, const QString& recordPath,
                                              QString* reason) {
    if (!QDir().mkpath(folder())) {
        *reason = QStringLiteral("The folder %1 could not be created.").arg(folder());
        return nullptr;
    }
    const QString pointerFile = pointerFileFor(record, recordPath);
    std::unique_ptr<QLockFile> lock = lockFor(pointerFile);
    if (!lock) {
        QString lockPath = pointerFile;
        lockPath.chop(int(qstrlen(".json")));
        *reason = holderOf(pointerFile, QLockFile(lockPath + QStringLiteral(".lock")));
        return nullptr;
    }
    const QByteArray text =
        QJsonDocument(QJsonObject{{kRecordKey, QFileInfo(recordPath).absoluteFilePath()}}).toJson();
    QSaveFile file(pointerFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *reason =
            QStringLiteral("The pointer %1 could not be written: %2").arg(pointerFile, file.errorString());
        file.cancelWriting();
        return nullptr;
    }
    return std::unique_ptr<RunPointer>(
        new RunPointer(pointerFile, QFileInfo(recordPath).absoluteFilePath(), std::move(lock)));
}

std::vector<std::unique_ptr<RunPointer>> RunPointer::claimOrphans() {
    std::vector<std::unique_ptr<RunPointer>> orphans;
    const QFileInfoList pointers =
        QDir(folder()).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& pointer : pointers) {
        std::unique_ptr<QLockFile> lock = lockFor(pointer.absoluteFilePath());
        if (!lock)
            continue; // its process lives
        const QString record = recordIn(pointer.absoluteFilePath());
        if (record.isEmpty()) {
            // Not a pointer the program wrote: nothing to resume from it.
            QFile::remove(pointer.absoluteFilePath());
            lock->unlock();
            continue;
        }
        orphans.push_back(
            std::unique_ptr<RunPointer>(new RunPointer(pointer.absoluteFilePath(), record, std::move(lock))));
    }
    return orphans;
}

void RunPointer::remove() {
    QFile::remove(pointer_file_);
    if (lock_)
        lock_->unlock();
    lock_.reset();
}
