#pragma once

#include <QString>

class Console;

// quarvel-cli switch-off: the switch-off sequence to the system at an address (output to 0 V and
// off, board reset, every light sensor off), bounded whether or not anything answers. For a
// system left powered by a test that a crash cut off.
namespace SwitchOffCommand {

// Returns the exit status: 0 when the sequence went out, 1 when the system did not take it.
int run(Console& console, const QString& address);

} // namespace SwitchOffCommand
