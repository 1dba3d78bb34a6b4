/*
 * Opens files and makes folders through POSIX calls so that a symbolic link as the last part of
 * the path is refused, not followed. The two open functions get a raw descriptor from
 * openRetrying() and pass it to adopt(), which ties it to the caller's QFile. Failures put a
 * readable text into reason when the caller gave one.
 */
#include "SafeOpen.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace SafeOpen {

namespace {

bool fail(QString* reason, const QString& text) {
    if (reason)
        *reason = text;
    return false;
}

// A signal can interrupt open() before it finishes, which sets EINTR; the call is then repeated.
// The mode matters only with O_CREAT and is narrowed by the process's umask.
int openRetrying(const QByteArray& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Hands the descriptor to the QFile, which closes it from then on.
bool adopt(QFile& file, int fd, QIODevice::OpenMode mode, QString* reason) {
    if (file.open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return fail(reason, file.errorString());
}

} // namespace

Outcome createNew(QFile& file, const QString& path, QString* reason) {
    file.setFileName(path);
    // O_EXCL with O_CREAT fails on any existing entry, a symbolic link included, and never creates
    // a link's target.
    const int fd =
        openRetrying(QFile::encodeName(path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // errno is saved first, because building the text may overwrite it.
        const int error = errno;
        fail(reason, qt_error_string(error));
        return error == EEXIST ? Outcome::Taken : Outcome::Failed;
    }
    return adopt(file, fd, QIODevice::WriteOnly, reason) ? Outcome::Opened : Outcome::Failed;
}

bool openForAppend(QFile& file, const QString& path, QString* reason) {
    file.setFileName(path);
    // Non-blocking for the open only: a pipe planted at the path would otherwise hold the open
    // until someone reads it.
    const int fd =
        openRetrying(QFile::encodeName(path), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return fail(reason,
                    error == ELOOP ? QStringLiteral("the path is a symbolic link") : qt_error_string(error));
    }
    struct stat info {};
    // fstat() looks at the opened descriptor, so the check holds for the very file written to
    // later, whatever happens to the path meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(reason, QStringLiteral("not a regular file"));
    }
    // The current flags are read and written back without O_NONBLOCK, so O_APPEND stays set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(reason, qt_error_string(error));
    }
    return adopt(file, fd, QIODevice::WriteOnly | QIODevice::Append, reason);
}

Outcome makeFolder(const QString& path, QString* reason) {
    const QByteArray native = QFile::encodeName(path);
    // Creating comes first and looking second, so mkdir() alone decides who made the folder. Taken
    // means a real folder was there already, and reason is then left untouched.
    if (::mkdir(native.constData(), 0777) == 0)
        return Outcome::Opened;
    const int error = errno;
    if (error != EEXIST) {
        fail(reason, qt_error_string(error));
        return Outcome::Failed;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        fail(reason, qt_error_string(errno));
        return Outcome::Failed;
    }
    if (S_ISLNK(info.st_mode)) {
        fail(reason, QStringLiteral("it is a link to another folder"));
        return Outcome::Failed;
    }
    if (!S_ISDIR(info.st_mode)) {
        fail(reason, QStringLiteral("something that is not a folder has its name"));
        return Outcome::Failed;
    }
    return Outcome::Taken;
}

// A dangling link counts as a link; a missing path gives false.
bool isLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace SafeOpen
