#include "ZelvanDeviceFinder/ZelvanDeviceFinder.h"

#include <exception>

#include "quellith/Device.h"
#include "util/Smartboardv2.h"

namespace {

bool isPotentiostatBoard(const quellith::SerialNumber& serial) {
    return POTENTIOSTAT_YEARS.contains(static_cast<int>(serial.year));
}

void limitWaits(quellith::Device& device) {
    for (auto& connection : device.connections)
        connection->first_byte_limit = kCandidateReplyLimit;
}

} // namespace

SearchResult findSMUs() {
    SearchResult result;

    QStringList usb = searchZelvanUsbIds(SMU_PIDS) + searchZelvanUsbIds(POTENTIOSTAT_PIDS);
    usb = searchNarvUsb(SMU_PRODUCT_ID, usb);
    for (const QString& port : usb) {
        try {
            quellith::Device device(port, 0);
            limitWaits(device);
            // Drops bytes that came late after the product id probe, so they cannot pass for the
            // start of the serial number.
            device.connections.front()->read(false);
            const quellith::SerialNumber serial = device.serial();
            device.close();
            if (!isPotentiostatBoard(serial))
                result.insert(static_cast<int>(serial.board_number), port);
        } catch (const std::exception&) {
            // Busy, gone or not an instrument: not offered.
        }
    }

    for (const QString& ip : searchSmuNetwork()) {
        try {
            quellith::Device device(ip, quellith::kInstrumentTcpPort);
            limitWaits(device);
            const quellith::SerialNumber serial = device.serial();
            const quellith::Reply product = device.word("product").word("id").call();
            device.close();
            if (quellith::textOf(product) == SMU_PRODUCT_ID && !isPotentiostatBoard(serial))
                result.insert(static_cast<int>(serial.board_number), ip);
        } catch (const std::exception&) {
            // Refused, reset, silent or not an SMU: not offered.
        }
    }
    return result;
}

int getSmartRiserID(const QString& address) {
    const bool serial = address.contains(QLatin1String("COM")) || address.contains(QLatin1String("com")) ||
                        address.startsWith(QLatin1Char('/'));
    quellith::Device device(address, serial ? 0 : quellith::kInstrumentTcpPort);
    return getRiserType(device);
}
