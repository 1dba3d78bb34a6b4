/*
 * Reports no permission problem for any port, without examining it.
 */
#include "ZelvanDeviceFinder/PortPermission.h"

std::optional<QString> portPermissionProblem(const QString&) {
    return std::nullopt;
}
