#pragma once

#include <optional>

#include <QString>

// Whether this user lacks the permission to open a serial port (as opposed to the port being busy
// or gone): the system's reason when so, nothing otherwise. On Windows, where a port refuses every
// user alike while another program holds it, never.
std::optional<QString> portPermissionProblem(const QString& port);
