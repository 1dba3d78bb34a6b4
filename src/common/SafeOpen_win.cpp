/*
 * Opens files and makes folders through Win32 calls without following a link at the path.
 * openHandle() yields a raw handle, createNew() and openForAppend() judge the result, and adopt()
 * wraps the handle in a C runtime descriptor for the caller's QFile. Until the QFile has opened, a
 * failure closes whatever is held at that point.
 */
#include "SafeOpen.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QDir>
#include <QFile>

namespace SafeOpen {

namespace {

bool fail(QString* reason, const QString& text) {
    if (reason)
        *reason = text;
    return false;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself instead of its target.
HANDLE openHandle(const QString& path, DWORD disposition) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // Sharing leaves out deletion, so nobody can delete or rename the file while the handle is
    // open.
    return ::CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Hands the handle to the QFile through a C runtime descriptor; the QFile closes it from then on.
bool adopt(QFile& file, HANDLE handle, int crtFlags, QIODevice::OpenMode mode, QString* reason) {
    // Once this succeeds the descriptor owns the handle: _close() releases both, and CloseHandle()
    // must not follow. _O_BINARY keeps line ends as written.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), crtFlags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return fail(reason, QStringLiteral("no file descriptor available"));
    }
    if (file.open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    ::_close(fd);
    return fail(reason, file.errorString());
}

} // namespace

Outcome createNew(QFile& file, const QString& path, QString* reason) {
    file.setFileName(path);
    // CREATE_NEW fails on any existing entry, a link included.
    const HANDLE handle = openHandle(path, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) {
        // GetLastError() is read before another call can replace its value.
        const DWORD error = ::GetLastError();
        fail(reason, qt_error_string(int(error)));
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Outcome::Taken : Outcome::Failed;
    }
    return adopt(file, handle, _O_WRONLY, QIODevice::WriteOnly, reason) ? Outcome::Opened : Outcome::Failed;
}

bool openForAppend(QFile& file, const QString& path, QString* reason) {
    file.setFileName(path);
    const HANDLE handle = openHandle(path, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE)
        return fail(reason, qt_error_string(int(::GetLastError())));
    BY_HANDLE_FILE_INFORMATION info{};
    // A link was opened as itself, so its reparse attribute shows up here and it is refused. The
    // disk test turns away pipes and consoles, and the order of the tests keeps info from being
    // read before it is filled.
    const bool regular = ::GetFileType(handle) == FILE_TYPE_DISK &&
                         ::GetFileInformationByHandle(handle, &info) &&
                         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    if (!regular) {
        ::CloseHandle(handle);
        return fail(reason, QStringLiteral("not a regular file"));
    }
    // The handle was opened for plain writing, so appending comes from the flags given to the
    // descriptor and to the QFile.
    return adopt(file, handle, _O_WRONLY | _O_APPEND, QIODevice::WriteOnly | QIODevice::Append, reason);
}

Outcome makeFolder(const QString& path, QString* reason) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (::CreateDirectoryW(native.c_str(), nullptr))
        return Outcome::Opened;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
        fail(reason, qt_error_string(int(error)));
        return Outcome::Failed;
    }
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fail(reason, qt_error_string(int(::GetLastError())));
        return Outcome::Failed;
    }
    // These are the attributes of the link itself. A junction carries the directory attribute too,
    // so without this test it would pass as an ordinary folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        fail(reason, QStringLiteral("it is a link to another folder"));
        return Outcome::Failed;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(reason, QStringLiteral("something that is not a folder has its name"));
        return Outcome::Failed;
    }
    return Outcome::Taken;
}

bool isLink(const QString& path) {
    const DWORD attributes = ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // look like a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace SafeOpen
