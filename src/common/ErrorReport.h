#pragma once

#include <exception>

#include <QMetaType>
#include <QString>
#include <QStringList>

// The three parts of an error report: the kind, the message, and a multi-line trace whose last
// line names the kind and the message.
struct ErrorReport {
    QString error_type;
    QString error_value;
    QString full_traceback;

    // Report lines as the error dialog and the log take them: trace lines, then "Type: message".
    QStringList lines;

    static ErrorReport fromException(const std::exception& error);
    // For a failure that is not a std::exception (catch (...)).
    static ErrorReport unknown();
};

// Name of an exception's kind: QuarvelError::typeName(), else the demangled C++ type name.
QString errorTypeName(const std::exception& error);

Q_DECLARE_METATYPE(ErrorReport)
