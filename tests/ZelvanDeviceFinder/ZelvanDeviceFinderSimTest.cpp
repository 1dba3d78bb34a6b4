// The search and the riser lookup against the simulated test system: on the network (its search
// responder), on its pseudo-terminal presented as a USB port, or both at once.
#include <gtest/gtest.h>

#include "SimulatorFixture.h"
#include "ZelvanDeviceFinder/PortLister.h"
#include "ZelvanDeviceFinder/ZelvanDeviceFinder.h"

using Mode = SimulatorFixture::Mode;

namespace {

std::vector<SearchResult::Item> itemsOf(const SearchResult& result) {
    return std::vector<SearchResult::Item>(result.begin(), result.end());
}

TEST(ZelvanDeviceFinderSim, SameSmuOnUsbAndNetworkIsOneEntryWithTheNetworkAddress) {
    SimulatorFixture network;
    ASSERT_TRUE(network.start({Mode::Tcp, true, {"--board-number", "4321"}}))
        << network.lastError().toStdString();
    SimulatorFixture usb;
    ASSERT_TRUE(usb.start({Mode::Serial, false, {"--board-number", "4321"}}))
        << usb.lastError().toStdString();
    SimulatorFixture other; // another SMU, on USB only and found by the product id probe
    ASSERT_TRUE(other.start({Mode::Serial, false, {"--board-number", "17"}}))
        << other.lastError().toStdString();

    PortLister::Scoped ports(std::make_shared<FixedPortLister>(QList<SerialPortEntry>{
        {other.address(), std::nullopt, std::nullopt},
        {usb.address(), ZelvanIds::kZelvanVendorId, 0x0061},
    }));
    const SearchResult result = findSMUs();
    EXPECT_EQ(itemsOf(result),
              (std::vector<SearchResult::Item>{{4321, network.address()}, {17, other.address()}}));
}

TEST(ZelvanDeviceFinderSim, PotentiostatBoardsAreLeftOut) {
    SimulatorFixture network;
    ASSERT_TRUE(network.start({Mode::Tcp, true, {"--year", "67"}})) << network.lastError().toStdString();
    SimulatorFixture usb;
    ASSERT_TRUE(usb.start({Mode::Serial, false, {"--year", "75", "--board-number", "99"}}))
        << usb.lastError().toStdString();
    PortLister::Scoped ports(std::make_shared<FixedPortLister>(
        QList<SerialPortEntry>{{usb.address(), ZelvanIds::kZelvanVendorId, 0x0051}}));
    EXPECT_TRUE(itemsOf(findSMUs()).empty());
}

TEST(ZelvanDeviceFinderSim, RiserIdOverTcpAndSerial) {
    for (Mode mode : {Mode::Tcp, Mode::Serial}) {
        SimulatorFixture sim;
        ASSERT_TRUE(sim.start({mode, false, {"--riser", "69"}})) << sim.lastError().toStdString();
        EXPECT_EQ(getSmartRiserID(sim.address()), 69);
    }
}

} // namespace
