/*
 * Gives the fixed event text for a kind of notice, or an empty string for a value outside the
 * enumeration.
 */
#include "RunNotice.h"

QString RunNotice::eventName(Kind kind) {
    switch (kind) {
    case Kind::Finished:
        return QStringLiteral("finished");
    case Kind::Failed:
        return QStringLiteral("failed");
    case Kind::Stopped:
        return QStringLiteral("stopped");
    case Kind::SwitchedOut:
        return QStringLiteral("switched out");
    }
    return {};
}
