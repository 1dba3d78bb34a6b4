#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "ZelvanDeviceFinder/SearchUtilities.h"
#include "ZelvanDeviceFinder/UsbIds.h"
#include "common/OrderedMap.h"

// Board number -> device address (serial port name or IPv4 address), in the order board numbers
// were first found; a board found again keeps its place and takes the later address.
using SearchResult = OrderedMap<int, QString>;

// A serial port with the maker's USB vendor id that this user may not open.
struct PortDenied {
    QString port;
    QString reason; // the system's words, e.g. "Permission denied"
};

// What the search noticed besides its result.
struct SearchNotes {
    QList<PortDenied> permission_denied; // in the system's port order, each port once

    // One line per denied port, "Permission denied on /dev/ttyACM0: ...", for the message log
    // and the runner's output.
    QStringList messages() const;
};

// Finds the SMUs on USB and on the network. Candidates that fail in any way are skipped silently;
// an empty result when nothing is found. With notes, the maker's serial ports that this user lacks
// the permission to open are listed there, so the caller can say why nothing was found on USB.
//
// An instrument that a run of this process holds (quellith::InstrumentHolds, looked at the moment
// the search comes to it) is never opened, probed or connected to: a probe would take a serial
// port from the run, and a network query would mix with its commands. Such a system keeps the
// board number and address it has in `known` (the previous result), in the place where the search
// meets it, or at the end when the search does not meet it at all. The broadcast still goes out
// and every other system is found as usual.
SearchResult findSMUs(SearchNotes* notes = nullptr, const SearchResult& known = {});

// The riser board id behind the address ("COM"/"com" or a device path: serial; else TCP 8888).
// Errors of the handle reach the caller.
int getSmartRiserID(const QString& address);

// getSmartRiserID, unless a run of this process holds the instrument: nothing then, and the
// instrument is not touched.
std::optional<int> riserUnlessHeld(const QString& address);
