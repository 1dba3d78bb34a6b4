#pragma once

#include <exception>
#include <functional>

#include "common/ErrorReport.h"

class ErrorDialog;

// The unhandled-error hook. Every error that escapes an event handler, a slot or the start-up
// sequence ends here: the report goes to standard error, then as one ERROR record to the log,
// then to the user in a modal ErrorDialog.
namespace ErrorHook {

// Reports one error. Returns once the user has dismissed the dialog.
void except_hook(const ErrorReport& report);

// Reports the exception currently being handled (inside a catch block) or the given one.
void reportException(std::exception_ptr error);

// Installs the process-wide part of the hook: std::set_terminate for failures outside the event
// loop's reach, and the reporter of guarded direct connections (SlotGuard). Event handlers and
// queued slots are covered by QuarvelApplication::notify.
void install();

// How the dialog is run; by default dialog.exec(). Tests replace it to look at the dialog without
// blocking. Passing an empty function restores the default.
using DialogRunner = std::function<void(ErrorDialog& dialog)>;
void setDialogRunner(DialogRunner runner);

} // namespace ErrorHook
