#pragma once

#include <QList>
#include <QString>

#include "util/Defaults.h"

// USB identities of the maker's instruments and the answers that identify an SMU.
namespace ZelvanIds {

// The maker's USB vendor id, a build constant kept with the program's other build constants.
inline constexpr int kZelvanVendorId = Defaults::USB_VENDOR_ID;

} // namespace ZelvanIds

inline const QList<int> ZELVAN_VIDS = {ZelvanIds::kZelvanVendorId};
inline const QList<int> SMU_PIDS = {0x0051, 0x0052, 0x0061, 0x0062};
inline const QList<int> POTENTIOSTAT_PIDS = {0x0071, 0x0072};

// Reply of an SMU to "product id"; its length is also what the serial probe reads.
inline const QString SMU_PRODUCT_ID = QStringLiteral("Q-350");
// Values of the serial number's year field that mark a potentiostat board, never offered as an SMU.
inline const QList<int> POTENTIOSTAT_YEARS = {67, 75};
// UDP port the instruments answer the network probe on.
inline constexpr quint16 DISCOVERY_PORT = 8889;
