#pragma once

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
// Ports in `busy` (held by a running measurement) are not opened: a probe would take the port from
// the run.
SearchResult findSMUs(SearchNotes* notes = nullptr, const QStringList& busy = {});

// The riser board id behind the address ("COM"/"com" or a device path: serial; else TCP 8888).
// Errors of the handle reach the caller.
int getSmartRiserID(const QString& address);
