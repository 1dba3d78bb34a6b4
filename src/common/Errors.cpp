/*
 * Records the call stack when an error is constructed and turns it into text only when traceLines
 * is called.
 */
#include "Errors.h"

#include <sstream>

#include <boost/stacktrace.hpp>

struct QuarvelError::Trace {
    boost::stacktrace::stacktrace frames;
};

// Copies of the error share this one immutable trace, so copying it neither captures nor
// duplicates a stack.
QuarvelError::QuarvelError(const std::string& message)
    : std::runtime_error(message), trace_(std::make_shared<const Trace>()) {}

QuarvelError::QuarvelError(const QString& message) : QuarvelError(message.toStdString()) {}

QuarvelError::~QuarvelError() = default;

QStringList QuarvelError::traceLines() const {
    QStringList lines;
    if (!trace_)
        return lines;
    std::size_t index = 0;
    for (const auto& frame : trace_->frames) {
        std::ostringstream line;
        line << "  #" << index++ << ' ' << frame;
        lines << QString::fromStdString(line.str()) + "\n";
    }
    return lines;
}
