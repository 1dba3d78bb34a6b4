#include "gui/QuarvelApplication.h"

#include "gui/ErrorHook.h"
#include "util/Defaults.h"

QuarvelApplication::QuarvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(Defaults::ORGANISATION_NAME);
    setOrganizationDomain(Defaults::ORGANISATION_DOMAIN);
    setApplicationName(Defaults::APPLICATION_NAME);
}

bool QuarvelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorHook::reportException(std::current_exception());
    }
    return false;
}
