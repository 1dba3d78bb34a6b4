#include "DurableSync.h"

#include <cerrno>
#include <cstring>
#include <io.h>

#include <QFileDevice>

namespace DurableSync {

bool syncFile(QFileDevice& file, QString* reason) {
    const int fd = file.handle();
    if (fd < 0 || ::_commit(fd) != 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// NTFS journals directory entries itself; there is no directory handle to flush.
bool syncDirectory(const QString&, QString*) {
    return true;
}

} // namespace DurableSync
