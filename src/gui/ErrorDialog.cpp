#include "gui/ErrorDialog.h"

#include <QIcon>

#include "util/ZelvanRC.h"

ErrorDialog::ErrorDialog(const QString& software, const QStringList& error, const QString& log_path,
                         QWidget* parent)
    : QMessageBox(parent) {
    setIcon(QMessageBox::Critical);
    setStandardButtons(QMessageBox::Ok);
    setWindowTitle(software + QStringLiteral(" Error"));
    setText(software + QStringLiteral(" has encountered an unexpected error.\nIt has been logged in ") +
            log_path);
    setDetailedText(error.join(QString()));
    setWindowIcon(ZelvanRC::windowIcon());
}
