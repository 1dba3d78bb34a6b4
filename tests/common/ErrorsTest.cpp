/*
 * Throws a serial write time-out from a nested function, catches it by its base class and checks
 * the type name, message and traceback in the report built from it, then checks how the exception
 * types relate.
 */
#include <gtest/gtest.h>

#include "common/ErrorReport.h"
#include "common/Errors.h"

namespace {
// Inlining would remove this function's own stack frame, and the traceback could then no longer
// show the name the test looks for.
[[gnu::noinline]] void raiseDeep() {
    throw SerialWriteTimeoutError(std::string("Write timeout on COM5"));
}
} // namespace

TEST(Errors, KindsAndReport) {
    try {
        raiseDeep();
        FAIL();
    } catch (const SerialPortError& e) { // a write time-out is a serial-port error
        const ErrorReport report = ErrorReport::fromException(e);
        EXPECT_EQ(report.error_type, "SerialWriteTimeoutError");
        EXPECT_EQ(report.error_value, "Write timeout on COM5");
        ASSERT_GE(report.lines.size(), 3);
        EXPECT_EQ(report.lines.last(), "SerialWriteTimeoutError: Write timeout on COM5\n");
        EXPECT_TRUE(report.full_traceback.contains("raiseDeep")) << report.full_traceback.toStdString();
        for (const QString& line : report.lines)
            EXPECT_TRUE(line.endsWith('\n'));
    }
    EXPECT_EQ(errorTypeName(std::runtime_error("x")), "std::runtime_error");
    static_assert(std::is_base_of_v<IOError, ConnectionError>);
    static_assert(!std::is_base_of_v<SerialPortError, ConnectionError>);
}
