// A run's hold on its instrument and a search's use of an address exclude each other, across
// threads, under every address the instrument is known by.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "quellith/InstrumentHolds.h"

using namespace quellith::InstrumentHolds;
using namespace std::chrono_literals;

namespace {

TEST(InstrumentHolds, ASearchIsRefusedWhileARunHoldsAndARunWaitsForASearchUnderWay) {
    const QString address = QStringLiteral("127.0.0.201");
    {
        std::optional<SearchUse> search(std::in_place, address);
        ASSERT_TRUE(search->granted());
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
        std::thread run([&] {
            const RunHold hold(address);
            holding = true;
            while (!release)
                std::this_thread::sleep_for(1ms);
        });
        // The run does not start on an instrument that a search is talking to.
        EXPECT_FALSE(TestSupport::waitFor([&] { return holding.load(); }, 200ms));
        search.reset();
        EXPECT_TRUE(TestSupport::waitFor([&] { return holding.load(); }));
        EXPECT_TRUE(heldByRun(address));
        EXPECT_FALSE(SearchUse(address).granted());
        EXPECT_TRUE(SearchUse(QStringLiteral("127.0.0.202")).granted());
        release = true;
        run.join();
    }
    EXPECT_FALSE(heldByRun(address));
    EXPECT_TRUE(SearchUse(address).granted());
}

TEST(InstrumentHolds, AnInstrumentIsHeldUnderEveryAddressItIsKnownBy) {
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("ttyACM7"));
    QFile file(port);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString link = dir.filePath(QStringLiteral("by-id-smu"));
    ASSERT_TRUE(QFile::link(port, link));
    const QString network = QStringLiteral("127.0.0.203");
    recordSameInstrument({port, network});

    const RunHold hold(link); // through the port's other name
    for (const QString& address : {port, link, network})
        EXPECT_FALSE(SearchUse(address).granted()) << address.toStdString();
    EXPECT_TRUE(SearchUse(QStringLiteral("127.0.0.204")).granted());
}

} // namespace
