#pragma once

#include <QSerialPort>
#include <QString>

#include "quellith/Connection.h"

namespace quellith {

// An instrument on a (USB virtual) serial port: 9600 baud, 8N1, no flow control.
class SerialConnection : public Connection {
public:
    // Opens the port at once; SerialPortError when it is missing or already open elsewhere.
    SerialConnection(const QString& portName, double readTimeout = 0.1, double writeTimeout = 0.1);
    ~SerialConnection() override;

    // Waiting: the first byte (at most first_byte_limit, else SerialPortError), then every byte
    // waiting in the input buffer until it is found empty. Bytes that are not UTF-8, or a port
    // failure while taking bytes, end the reply with the text gathered so far.
    QString read(bool wait) override;
    // One write, complete within the write time-out (else SerialWriteTimeoutError), then waits
    // until the output has left the port.
    void write(const QString& command) override;
    void close() override;

    const QString& portName() const { return portName_; }
    std::chrono::milliseconds readTimeout() const { return readTimeout_; }
    std::chrono::milliseconds writeTimeout() const { return writeTimeout_; }

private:
    qint64 pollInput();
    [[noreturn]] void fail(const QString& what);

    QString portName_;
    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds writeTimeout_;
    QSerialPort port_;
};

} // namespace quellith
