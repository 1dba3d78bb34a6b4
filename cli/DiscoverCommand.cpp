#include "DiscoverCommand.h"

#include <cstdio>

#include "Console.h"
#include "ZelvanDeviceFinder/ZelvanDeviceFinder.h"

namespace DiscoverCommand {

int run(Console& console) {
    const auto found = findSMUs();
    if (found.empty()) {
        console.failure(QStringLiteral("No test system found."));
        return 1;
    }
    // Plain lines without time stamps: this output is meant for scripts.
    for (const auto& [board, address] : found)
        std::fputs(qPrintable(QStringLiteral("%1  %2\n").arg(board).arg(address)), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace DiscoverCommand
