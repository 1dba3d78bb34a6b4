#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <QString>
#include <QStringList>

// Every error the program raises derives from QuarvelError, which records the call stack at the
// point of construction, so reports show where an error arose rather than where it was caught.
class QuarvelError : public std::runtime_error {
public:
    explicit QuarvelError(const std::string& message);
    explicit QuarvelError(const QString& message);
    ~QuarvelError() override;
    QuarvelError(const QuarvelError&) = default;
    QuarvelError& operator=(const QuarvelError&) = default;

    // Name of the error kind, as shown in reports ("SerialPortError", ...).
    virtual const char* typeName() const { return "QuarvelError"; }
    // One line per frame, innermost first, each ending in "\n".
    QStringList traceLines() const;

private:
    struct Trace;
    std::shared_ptr<const Trace> trace_;
};

#define QUARVEL_ERROR_KIND(Name, Base)                                                                       \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        const char* typeName() const override { return #Name; }                                              \
    }

// Input/output failures other than the more specific kinds below.
QUARVEL_ERROR_KIND(IOError, QuarvelError);
// A serial port missing or busy when opened, or a failed or timed-out transfer on it.
QUARVEL_ERROR_KIND(SerialPortError, IOError);
QUARVEL_ERROR_KIND(SerialWriteTimeoutError, SerialPortError);
// A serial port that is there but refused to open: another program holds it (often only for a
// moment), or this user may not open it.
QUARVEL_ERROR_KIND(SerialPortBusyError, SerialPortError);
// A TCP connection refused, reset or aborted, or closed by the peer before it replied.
QUARVEL_ERROR_KIND(ConnectionError, IOError);
QUARVEL_ERROR_KIND(FileNotFoundError, IOError);
// A reply or stored value that cannot be turned into the value its reader needs.
QUARVEL_ERROR_KIND(ConversionError, QuarvelError);
// The test board's light sensor lid is open.
QUARVEL_ERROR_KIND(LidOpenWarning, QuarvelError);
// Measurement settings that cannot be run.
QUARVEL_ERROR_KIND(SettingsError, QuarvelError);
// The start-range search of a lifetime run ended in compliance.
QUARVEL_ERROR_KIND(ComplianceError, QuarvelError);
