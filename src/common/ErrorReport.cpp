/*
 * Turns a caught exception, or a failure of unknown type, into the kind, message and trace of a
 * report. Both builders fill lines first and join them last, so full_traceback holds exactly the
 * text of lines.
 */
#include "ErrorReport.h"

#include <typeinfo>

#include <boost/core/demangle.hpp>

#include "Errors.h"

QString errorTypeName(const std::exception& error) {
    if (const auto* own = dynamic_cast<const QuarvelError*>(&error))
        return QString::fromLatin1(own->typeName());
    // std::exception is polymorphic, so typeid gives the thrown object's own type even through
    // this base reference.
    return QString::fromStdString(boost::core::demangle(typeid(error).name()));
}

ErrorReport ErrorReport::fromException(const std::exception& error) {
    ErrorReport report;
    report.error_type = errorTypeName(error);
    report.error_value = QString::fromUtf8(error.what());
    report.lines << "Traceback (most recent call first):\n";
    if (const auto* own = dynamic_cast<const QuarvelError*>(&error))
        report.lines << own->traceLines();
    else
        report.lines << "  (no trace recorded for this error kind)\n";
    // Each entry carries its own line end because the join below puts nothing between entries.
    report.lines << report.error_type + ": " + report.error_value + "\n";
    report.full_traceback = report.lines.join(QString());
    return report;
}

ErrorReport ErrorReport::unknown() {
    ErrorReport report;
    report.error_type = QStringLiteral("UnknownError");
    report.error_value = QStringLiteral("An error of unknown kind was raised.");
    report.lines << "Traceback (most recent call first):\n"
                 << "  (no trace recorded for this error kind)\n"
                 << report.error_type + ": " + report.error_value + "\n";
    report.full_traceback = report.lines.join(QString());
    return report;
}
