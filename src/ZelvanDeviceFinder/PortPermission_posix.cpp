#include "ZelvanDeviceFinder/PortPermission.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include <unistd.h>

std::optional<QString> portPermissionProblem(const QString& port) {
    // access() asks with the real user's rights, which are the ones the search opens the port with;
    // a port held by another program passes it and fails only on opening.
    const QByteArray path = QFile::encodeName(port);
    if (::access(path.constData(), R_OK | W_OK) == 0)
        return std::nullopt;
    const int error = errno;
    if (error != EACCES && error != EPERM)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(error));
}
