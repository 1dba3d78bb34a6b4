#pragma once

#include <QString>

namespace LogSetup {

// "<temporary folder>/Zelvan Quarvel.log" in the platform's own separators.
QString logPath();

// Opens and empties the log file at logPath() with the INFO threshold. When the file cannot be
// created the program goes on without a log: a warning naming the path and the reason goes to
// standard error, and false is returned.
bool configureLogging();

} // namespace LogSetup
