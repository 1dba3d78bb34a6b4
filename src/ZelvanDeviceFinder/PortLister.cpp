/*
 * Keeps one process-wide port lister that a scoped guard can replace, and supplies the default
 * one, which copies Qt's port information into plain entries.
 */
#include "ZelvanDeviceFinder/PortLister.h"

#include <QSerialPortInfo>

namespace {

std::shared_ptr<const PortLister>& installed() {
    static std::shared_ptr<const PortLister> lister = std::make_shared<SystemPortLister>();
    return lister;
}

} // namespace

PortLister::~PortLister() = default;

const PortLister& PortLister::current() {
    return *installed();
}

// Saves the old lister before replacing it. Nested guards must end in reverse order, or an earlier
// lister is put back too soon.
PortLister::Scoped::Scoped(std::shared_ptr<const PortLister> lister) : previous_(installed()) {
    installed() = std::move(lister);
}

PortLister::Scoped::~Scoped() {
    installed() = previous_;
}

QList<SerialPortEntry> SystemPortLister::ports() const {
    QList<SerialPortEntry> entries;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry entry;
#ifdef Q_OS_WIN
        entry.name = info.portName(); // "COM5"; the system location is "\\.\COM5"
#else
        entry.name = info.systemLocation();
#endif
        // A missing id stays empty instead of becoming 0, so it cannot pass for a real one.
        if (info.hasVendorIdentifier())
            entry.vendor_id = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            entry.product_id = info.productIdentifier();
        entries.append(entry);
    }
    return entries;
}
