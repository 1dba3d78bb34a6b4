/*
 * Gives window tests the program's resources and identity; the names must be set before
 * QSettings() is built, as its default constructor uses them.
 */
#include "WindowTestSetup.h"

#include <QCoreApplication>
#include <QSettings>

#include "util/Defaults.h"
#include "util/ZelvanRC.h"

namespace WindowTestSetup {

void identify() {
    ZelvanRC::registerResources();
    QCoreApplication::setOrganizationName(Defaults::ORGANISATION_NAME);
    QCoreApplication::setApplicationName(Defaults::APPLICATION_NAME);
}

void freshStart() {
    identify();
    QSettings().clear();
}

} // namespace WindowTestSetup
