#pragma once

#include <QByteArray>

#include "ZelvanDeviceFinder/ZelvanDeviceFinder.h"

class Console;

// quarvel-cli discover: the test systems found on USB and the local network, one per line as
// "<board number>  <address>", or with --json one JSON document (see jsonDocument). Serial ports of
// the maker that this user may not open are reported on the console. Exit status 0 when at least
// one system was found, 1 otherwise.
namespace DiscoverCommand {
int run(Console& console, bool json);

// {"systems": [{"board_number": 1234, "address": "/dev/ttyACM0", "transport": "serial"},
//              {"board_number": 77, "address": "127.0.0.5", "transport": "network",
//               "answering_address": "127.0.0.5"}, ...],
//  "permission_denied": [{"port": "/dev/ttyACM1", "reason": "Permission denied"}, ...]}
// in search order; a network find names the address its answer to the search came from.
QByteArray jsonDocument(const SearchResult& found, const SearchNotes& notes);
} // namespace DiscoverCommand
