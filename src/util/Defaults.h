#pragma once

#include <QString>
#include <QtGlobal>

// Build constants: the program's identity, the maker's web endpoints and USB vendor id.
namespace Defaults {

inline const QString ORGANISATION_NAME = QStringLiteral("Zelvan");
inline const QString ORGANISATION_DOMAIN = QStringLiteral("zelvan.example");
inline const QString APPLICATION_NAME = QStringLiteral("Quarvel");
// "Zelvan Quarvel": the name the log file, the error dialog and the licence window carry.
inline const QString SOFTWARE_NAME = ORGANISATION_NAME + QLatin1Char(' ') + APPLICATION_NAME;

inline const QString REMOTE_UPDATE_URL =
    QStringLiteral("https://downloads.zelvan.example/zelvan-downloads/software/quarvel/version.txt");
inline const QString DOWNLOAD_PAGE =
    QStringLiteral("https://www.zelvan.example/pages/software-drivers#quarvel");
inline const QString MANUAL_PAGE = QStringLiteral("https://www.zelvan.example/pages/kandrel-user-manual");

// Where the instrument search sends its datagram unless QUARVEL_DISCOVERY_ADDRESS names another
// address (every test and script on a development machine sets the loopback 127.255.255.255).
inline const QString DEFAULT_DISCOVERY_ADDRESS = QStringLiteral("255.255.255.255");

// USB vendor id of the maker's instruments.
inline constexpr quint16 USB_VENDOR_ID = 0x2F1D;

// The address the update check fetches: QUARVEL_UPDATE_URL when set (tests and local runs point
// it at a loopback server), otherwise REMOTE_UPDATE_URL.
QString updateUrl();

} // namespace Defaults
