/*
 * Sets the application's identity and takes two things out of Qt's default path: an exception
 * escaping an event delivery goes to the error hook, and a quit event goes to whoever is connected
 * to quitRequested.
 */
#include "gui/QuarvelApplication.h"

#include <QMetaMethod>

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
    // An event whose handler threw is reported as not handled.
    return false;
}

bool QuarvelApplication::event(QEvent* event) {
    if (event->type() == QEvent::Quit &&
        isSignalConnected(QMetaMethod::fromSignal(&QuarvelApplication::quitRequested))) {
        event->accept();
        emit quitRequested();
        return true;
    }
    return QApplication::event(event);
}
