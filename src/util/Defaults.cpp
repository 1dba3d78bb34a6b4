/*
 * Resolves the update address at each call; an empty variable counts as unset.
 */
#include "util/Defaults.h"

namespace Defaults {

QString updateUrl() {
    const QString overridden = qEnvironmentVariable("QUARVEL_UPDATE_URL");
    return overridden.isEmpty() ? REMOTE_UPDATE_URL : overridden;
}

} // namespace Defaults
