#pragma once

class Console;

// quarvel-cli discover: the test systems found on USB and the local network, one per line as
// "<board number>  <address>". Exit status 0 when at least one was found, 1 otherwise.
namespace DiscoverCommand {
int run(Console& console);
}
