/*
 * Tells serial addresses from network ones by their text alone; a serial address gives port 0,
 * which makes Device choose a serial connection.
 */
#include "quellith/Device.h"

namespace quellith {

bool isSerialAddress(const QString& address) {
    return address.contains(QLatin1String("COM")) || address.startsWith(QLatin1Char('/'));
}

int portForAddress(const QString& address) {
    return isSerialAddress(address) ? 0 : kInstrumentTcpPort;
}

} // namespace quellith
