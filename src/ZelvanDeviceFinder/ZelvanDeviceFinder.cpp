#include "ZelvanDeviceFinder/ZelvanDeviceFinder.h"

#include <algorithm>
#include <exception>
#include <map>

#include "ZelvanDeviceFinder/PortLister.h"
#include "ZelvanDeviceFinder/PortPermission.h"
#include "quellith/Device.h"
#include "quellith/InstrumentHolds.h"
#include "util/Smartboardv2.h"

namespace {

bool isPotentiostatBoard(const quellith::SerialNumber& serial) {
    return POTENTIOSTAT_YEARS.contains(static_cast<int>(serial.year));
}

void limitWaits(quellith::Device& device) {
    for (auto& connection : device.connections)
        connection->first_byte_limit = kCandidateReplyLimit;
}

// The maker's serial ports that the USB search did not take and this user may not open.
QList<PortDenied> deniedMakerPorts(const SearchResult& found) {
    QList<PortDenied> denied;
    for (const SerialPortEntry& entry : PortLister::current().ports()) {
        if (!entry.vendor_id || !ZELVAN_VIDS.contains(*entry.vendor_id))
            continue;
        if (std::any_of(found.begin(), found.end(),
                        [&](const auto& item) { return item.second == entry.name; }))
            continue;
        if (const std::optional<QString> reason = portPermissionProblem(entry.name))
            denied.append({entry.name, *reason});
    }
    return denied;
}

} // namespace

QStringList SearchNotes::messages() const {
    QStringList lines;
    for (const PortDenied& denied : permission_denied)
        lines.append(
            QStringLiteral("Permission denied on %1: this user may not open the instrument's serial "
                           "port (%2). Install Quarvel's udev rule (its package does) or add the user "
                           "to the port's group, then plug the instrument in again.")
                .arg(denied.port, denied.reason));
    return lines;
}

SearchResult findSMUs(SearchNotes* notes, const SearchResult& known) {
    using quellith::InstrumentHolds::SearchUse;
    SearchResult result;
    QStringList knownAddresses;
    for (const auto& [board, address] : known)
        knownAddresses << address;
    // A system whose instrument a run holds is neither opened nor asked: it keeps the board number
    // and place it had, found where the search meets it.
    const auto keepKnown = [&](const QString& address) {
        for (const auto& [board, knownAddress] : known)
            if (knownAddress == address)
                result.insert(board, address);
    };
    // Board number -> every address it answered at, so that a run's hold on one of them covers all.
    std::map<int, QStringList> answeredAt;

    QStringList usb = searchZelvanUsbIds(SMU_PIDS) + searchZelvanUsbIds(POTENTIOSTAT_PIDS);
    usb = searchNarvUsb(SMU_PRODUCT_ID, usb, knownAddresses);
    for (const QString& port : usb) {
        const SearchUse use(port);
        if (!use) {
            keepKnown(port);
            continue;
        }
        try {
            quellith::Device device(port, 0);
            limitWaits(device);
            // Drops bytes that came late after the product id probe, so they cannot pass for the
            // start of the serial number.
            device.connections.front()->read(false);
            const quellith::SerialNumber serial = device.serial();
            device.close();
            answeredAt[static_cast<int>(serial.board_number)] << port;
            if (!isPotentiostatBoard(serial))
                result.insert(static_cast<int>(serial.board_number), port);
        } catch (const std::exception&) {
            // Busy, gone or not an instrument: not offered.
        }
    }
    if (notes)
        notes->permission_denied = deniedMakerPorts(result);

    for (const QString& ip : searchSmuNetwork()) {
        const SearchUse use(ip);
        if (!use) {
            keepKnown(ip);
            continue;
        }
        try {
            quellith::Device device(ip, quellith::kInstrumentTcpPort);
            limitWaits(device);
            const quellith::SerialNumber serial = device.serial();
            const quellith::Reply product = device.word("product").word("id").call();
            device.close();
            answeredAt[static_cast<int>(serial.board_number)] << ip;
            if (quellith::textOf(product) == SMU_PRODUCT_ID && !isPotentiostatBoard(serial))
                result.insert(static_cast<int>(serial.board_number), ip);
        } catch (const std::exception&) {
            // Refused, reset, silent or not an SMU: not offered.
        }
    }
    // A held system the search did not meet (its answer to the broadcast lost) stays listed too.
    for (const auto& [board, address] : known)
        if (!result.contains(board) && quellith::InstrumentHolds::heldByRun(address))
            result.insert(board, address);
    for (const auto& [board, addresses] : answeredAt)
        quellith::InstrumentHolds::recordSameInstrument(addresses);
    return result;
}

std::optional<int> riserUnlessHeld(const QString& address) {
    const quellith::InstrumentHolds::SearchUse use(address);
    if (!use)
        return std::nullopt;
    return getSmartRiserID(address);
}

int getSmartRiserID(const QString& address) {
    const bool serial = address.contains(QLatin1String("COM")) || address.contains(QLatin1String("com")) ||
                        address.startsWith(QLatin1Char('/'));
    quellith::Device device(address, serial ? 0 : quellith::kInstrumentTcpPort);
    return getRiserType(device);
}
