#include "gui/ErrorHook.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <QApplication>
#include <QThread>

#include "common/Logger.h"
#include "common/SlotGuard.h"
#include "gui/ErrorDialog.h"
#include "gui/LogSetup.h"
#include "util/Defaults.h"

namespace ErrorHook {

namespace {

std::mutex runner_mutex;
DialogRunner dialog_runner;

const Logger& logger() {
    static const Logger logger(QStringLiteral("gui.ErrorHook"));
    return logger;
}

bool onGuiThread() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

[[noreturn]] void terminateHandler() {
    if (std::exception_ptr error = std::current_exception())
        reportException(error);
    else
        std::fputs("Zelvan Quarvel: terminated without an active error.\n", stderr);
    std::abort();
}

} // namespace

void except_hook(const ErrorReport& report) {
    const QString text = report.lines.join(QString());
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);

    // The joined report ends in a line break; the record's own line end follows it.
    QString message = text;
    if (message.endsWith(QLatin1Char('\n')))
        message.chop(1);
    logger().error(message);

    // A dialog needs the GUI thread of a running widget application.
    if (!onGuiThread())
        return;
    // The file the record went to, which need not be the shared one (or none at all).
    ErrorDialog dialog(Defaults::SOFTWARE_NAME, report.lines, LogSetup::activeLogPath());
    DialogRunner runner;
    {
        std::lock_guard<std::mutex> lock(runner_mutex);
        runner = dialog_runner;
    }
    if (runner)
        runner(dialog);
    else
        dialog.exec();
}

void reportException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        except_hook(ErrorReport::fromException(e));
    } catch (...) {
        except_hook(ErrorReport::unknown());
    }
}

void install() {
    std::set_terminate(terminateHandler);
    SlotGuard::setReporter(&reportException);
}

void setDialogRunner(DialogRunner runner) {
    std::lock_guard<std::mutex> lock(runner_mutex);
    dialog_runner = std::move(runner);
}

} // namespace ErrorHook
