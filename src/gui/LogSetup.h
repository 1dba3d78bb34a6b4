#pragma once

#include <QString>

namespace LogSetup {

// "<temporary folder>/Zelvan Quarvel.log" in the platform's own separators.
QString logPath();
// The per-user file used when the shared one cannot be created (on a machine with several users
// the first one's log in a shared temporary folder belongs to them): "Zelvan Quarvel <user>.log".
QString userLogPath();
// Where a log file's previous generation is kept: "<name>.previous.log" beside it.
QString previousLogPath(const QString& path);

// Opens and empties the log file with the INFO threshold: logPath(), else userLogPath(). The
// previous start's log is kept first, renamed to previousLogPath() (one generation), so the record
// of a crash survives the next start. When neither file can be created the program goes on
// without a log: a warning naming the path and the reason goes to standard error, and false is
// returned.
bool configureLogging();

// The file records really go to now, in native separators; empty when nothing is logged.
QString activeLogPath();

} // namespace LogSetup
