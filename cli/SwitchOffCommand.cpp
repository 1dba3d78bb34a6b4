/*
 * Runs the switch-off sequence for one address and turns its true or false into an exit status.
 */
#include "SwitchOffCommand.h"

#include "Console.h"
#include "RunCommand.h"
#include "runs/LifetimeResume.h"

namespace SwitchOffCommand {

int run(Console& console, const QString& address) {
    return LifetimeResume::switchOffSystem(address, console) ? RunCommand::Done : RunCommand::Failed;
}

} // namespace SwitchOffCommand
