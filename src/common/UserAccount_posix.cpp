/*
 * Looks up the name of the process's effective user in the password database.
 */
#include "common/UserAccount.h"

#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace UserAccount {

QString systemName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system states no limit.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name)
        return {};
    // The name lies in buffer, so it is copied out before that goes.
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace UserAccount
