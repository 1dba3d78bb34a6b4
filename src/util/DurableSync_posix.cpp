/*
 * Pushes file data and directory entries to the disk with fsync, retrying when a signal interrupts
 * the call. A newly created file needs both calls: syncFile while it is open, then syncDirectory
 * on its parent folder. Failures come back as false, with the system's error text.
 */
#include "DurableSync.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileDevice>

namespace DurableSync {

namespace {
bool fail(QString* reason, int error) {
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
}
} // namespace

bool syncFile(QFileDevice& file, QString* reason) {
    // Covers only bytes the kernel already has; a buffered file needs flush() first.
    const int fd = file.handle();
    if (fd < 0)
        return fail(reason, EBADF);
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || fail(reason, errno);
}

bool syncDirectory(const QString& directory, QString* reason) {
    const QByteArray path = QFile::encodeName(directory.isEmpty() ? QStringLiteral(".") : directory);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(reason, errno);
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Saved at once, because close may change errno.
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a directory handle; their entries are as safe as they get.
    if (rc != 0 && error != EINVAL && error != EROFS)
        return fail(reason, error);
    return true;
}

} // namespace DurableSync
