#pragma once

#include <QString>

#include "ZelvanDeviceFinder/SearchUtilities.h"
#include "ZelvanDeviceFinder/UsbIds.h"
#include "common/OrderedMap.h"

// Board number -> device address (serial port name or IPv4 address), in the order board numbers
// were first found; a board found again keeps its place and takes the later address.
using SearchResult = OrderedMap<int, QString>;

// Finds the SMUs on USB and on the network. Candidates that fail in any way are skipped silently;
// an empty result when nothing is found.
SearchResult findSMUs();

// The riser board id behind the address ("COM"/"com" or a device path: serial; else TCP 8888).
// Errors of the handle reach the caller.
int getSmartRiserID(const QString& address);
