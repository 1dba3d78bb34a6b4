/*
 * Reads the process's user name from Windows.
 */
#include "common/UserAccount.h"

#include <windows.h>

namespace UserAccount {

QString systemName() {
    wchar_t buffer[257];
    DWORD size = sizeof buffer / sizeof buffer[0];
    if (!::GetUserNameW(buffer, &size) || size == 0)
        return {};
    // The returned size counts the terminating null: 5 for a four-letter name.
    return QString::fromWCharArray(buffer, int(size) - 1);
}

} // namespace UserAccount
