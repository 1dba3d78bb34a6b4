#pragma once

#include <QString>

namespace UserAccount {

// Who runs the program: USER, USERNAME or LOGNAME, the first that is set, otherwise the
// operating system's account of the process (a service or a cron job often has no such variable
// set); empty only when neither names anyone.
QString name();

// The account's name as the operating system knows it; empty when it knows none.
QString systemName();

} // namespace UserAccount
