#pragma once

#include <chrono>

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include "ZelvanDeviceFinder/UsbIds.h"

// Names of the serial ports with one of the maker's vendor ids and one of productIds, in the
// order the system lists them. Ports without USB ids never match.
QStringList searchZelvanUsbIds(const QList<int>& productIds);

// Probes every serial port not yet in addresses with "product id" and returns addresses extended
// by the ports that answer with productIdText in its first bytes. Ports that cannot be opened,
// time out on the write or answer with bytes that are not UTF-8 are skipped silently. A port whose
// instrument a run holds is never probed: it is taken as an answer, in its place, when it is one
// of the `known` SMU addresses, and skipped otherwise.
QStringList searchNarvUsb(const QString& productIdText = SMU_PRODUCT_ID, QStringList addresses = {},
                          const QStringList& known = {});

// The wait of the network search after its start and after each answer.
inline constexpr std::chrono::milliseconds kNetworkSearchWindow{100};

// Broadcasts "quel" to the discovery address and returns the IPv4 addresses that answer, in order
// of arrival. Ends a window (0.1 s) after the start or the last answer. An empty list when the
// socket fails.
QStringList searchSmuNetwork(std::chrono::milliseconds window = kNetworkSearchWindow);

// Where the network probe goes: QUARVEL_DISCOVERY_ADDRESS, else Defaults::DEFAULT_DISCOVERY_ADDRESS.
QHostAddress discoveryAddress();
// The UDP port the network probe goes to: QUARVEL_DISCOVERY_PORT, else DISCOVERY_PORT (8889). Tests
// give every process a port of its own, so that one test's responders never see another's search.
// 0 (nothing is sent) when the variable is set but not a port number.
quint16 discoveryPort();

// The serial probe's read and write time-outs.
inline constexpr std::chrono::milliseconds kSerialProbeTimeout{100};
// How long a candidate may take to send the first byte of a reply during the search. Shorter
// than the link's general bound: an instrument answers these two queries at once, and the search
// blocks the window.
inline constexpr std::chrono::milliseconds kCandidateReplyLimit{2000};
