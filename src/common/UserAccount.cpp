/*
 * Prefers the environment to systemName(); a variable set to nothing is passed over.
 */
#include "common/UserAccount.h"

namespace UserAccount {

QString name() {
    for (const char* variable : {"USER", "USERNAME", "LOGNAME"})
        if (const QString user = qEnvironmentVariable(variable); !user.isEmpty())
            return user;
    return systemName();
}

} // namespace UserAccount
