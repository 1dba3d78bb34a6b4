#include "SwitchOffCommand.h"

#include "Console.h"
#include "RunCommand.h"
#include "models/LifeMeasurement.h"
#include "runs/LifetimeResume.h"

namespace SwitchOffCommand {

int run(Console& console, const QString& address) {
    const QString failure = LifeMeasurement::switchOffSystem(address);
    if (!failure.isEmpty()) {
        console.failure(LifetimeResume::switchOffFailedText(address, failure));
        return RunCommand::Failed;
    }
    console.message(LifetimeResume::switchedOffText(address));
    return RunCommand::Done;
}

} // namespace SwitchOffCommand
