/*
 * Fills a critical message box with a short text for the user and the full report as its details.
 */
#include "gui/ErrorDialog.h"

#include <QIcon>

#include "util/ZelvanRC.h"

ErrorDialog::ErrorDialog(const QString& software, const QStringList& error, const QString& log_path,
                         QWidget* parent)
    : QMessageBox(parent) {
    setIcon(QMessageBox::Critical);
    setStandardButtons(QMessageBox::Ok);
    setWindowTitle(software + QStringLiteral(" Error"));
    // An empty log path means nothing could be logged; the dialog does not claim otherwise.
    const QString logged = log_path.isEmpty()
                               ? QStringLiteral("It could not be logged: no log file could be created.")
                               : QStringLiteral("It has been logged in ") + log_path;
    setText(software + QStringLiteral(" has encountered an unexpected error.\n") + logged);
    // The report lines carry their own line breaks, so nothing is put between them.
    setDetailedText(error.join(QString()));
    setWindowIcon(ZelvanRC::windowIcon());
}
