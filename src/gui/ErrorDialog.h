#pragma once

#include <QMessageBox>
#include <QStringList>

// The report of an unhandled error: critical icon, one OK button, the report lines under the
// details button. The caller runs it modally. log_path is where the report was logged, empty when
// it could not be logged.
class ErrorDialog : public QMessageBox {
    Q_OBJECT

public:
    ErrorDialog(const QString& software, const QStringList& error, const QString& log_path,
                QWidget* parent = nullptr);
};
