/*
 * Passes an escaped error to the installed reporter, or to standard error and the log while there
 * is none. The mutex guards the reporter when it is set and used on different threads.
 */
#include "common/SlotGuard.h"

#include <cstdio>
#include <mutex>

#include "common/ErrorReport.h"
#include "common/Logger.h"

namespace SlotGuard {

namespace {

std::mutex reporter_mutex;
Reporter installed;

void reportWithoutHook(std::exception_ptr error) {
    ErrorReport report;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        report = ErrorReport::fromException(e);
    } catch (...) {
        report = ErrorReport::unknown();
    }
    QString text = report.lines.join(QString());
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    Logger(QStringLiteral("SlotGuard")).error(text);
}

} // namespace

void setReporter(Reporter reporter) {
    std::lock_guard<std::mutex> lock(reporter_mutex);
    installed = std::move(reporter);
}

void report(std::exception_ptr error) {
    Reporter reporter;
    {
        // The reporter is copied under the lock and called outside it: it may block on a dialog or
        // come back into these functions, and the mutex is not recursive.
        std::lock_guard<std::mutex> lock(reporter_mutex);
        reporter = installed;
    }
    if (reporter)
        reporter(error);
    else
        reportWithoutHook(error);
}

} // namespace SlotGuard
