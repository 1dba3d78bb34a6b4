/*
 * Talks to an instrument over a serial port that the constructor opens and configures before
 * anything else can use it. write() passes the bytes to Qt and then waits for them to leave,
 * spending one time budget on both stages. read() optionally waits for a first byte and then
 * gathers what has arrived, decoding it through Utf8Chunks. Both refuse a port that close() has
 * already shut. Time-outs met while waiting are cleared from the port, so that a later look at
 * error() does not find an old one.
 */
#include "quellith/SerialConnection.h"

#include <cmath>

#include <QElapsedTimer>

#include "common/Errors.h"
#include "quellith/SerialDrain.h"
#include "quellith/Utf8Chunks.h"

namespace quellith {
namespace {

// Rounds instead of truncating, so a product that lands just below a whole number does not lose a
// millisecond: 0.1 s gives 100 ms.
std::chrono::milliseconds toMs(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
}

// Never goes below 0, because Qt's waitFor functions take a negative time as "wait without limit".
// With a limit of 100 ms, 30 ms elapsed leaves 70 and 130 ms elapsed leaves 0.
int remainingMs(const QElapsedTimer& timer, std::chrono::milliseconds limit) {
    const qint64 left = limit.count() - timer.elapsed();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

SerialConnection::SerialConnection(const QString& portName, double readTimeout, double writeTimeout)
    : portName_(portName), readTimeout_(toMs(readTimeout)), writeTimeout_(toMs(writeTimeout)) {
    port_.setPortName(portName);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString what =
            QStringLiteral("Could not open serial port %1 (%2). Check that the instrument is "
                           "connected and that no other program is using the port.")
                .arg(portName, port_.errorString());
        // A refused permission gets its own exception type, so that callers can tell a port held
        // by another program from other failures to open.
        if (port_.error() == QSerialPort::PermissionError)
            throw SerialPortBusyError(what);
        fail(what);
    }
    if (!port_.setBaudRate(QSerialPort::Baud9600) || !port_.setDataBits(QSerialPort::Data8) ||
        !port_.setParity(QSerialPort::NoParity) || !port_.setStopBits(QSerialPort::OneStop) ||
        !port_.setFlowControl(QSerialPort::NoFlowControl)) {
        // Taken before close(), which resets the device's error string.
        const QString reason = port_.errorString();
        port_.close();
        fail(QStringLiteral("Could not set up serial port %1 (%2).").arg(portName, reason));
    }
}

SerialConnection::~SerialConnection() {
    close();
}

void SerialConnection::fail(const QString& what) {
    throw SerialPortError(what);
}

void SerialConnection::close() {
    if (port_.isOpen())
        port_.close();
}

void SerialConnection::write(const QString& command) {
    if (!port_.isOpen())
        fail(QStringLiteral("Serial port %1 is closed.").arg(portName_));
    const QByteArray data = command.toUtf8();
    QElapsedTimer timer;
    timer.start();
    // QSerialPort only buffers here; the loop below pushes the bytes to the system.
    if (port_.write(data) != data.size())
        fail(QStringLiteral("Could not write to serial port %1 (%2).").arg(portName_, port_.errorString()));
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(remainingMs(timer, writeTimeout_))) {
            // Running out of time counts as a time-out even if the port reports another error; an
            // earlier failure with a different error is reported as a plain write failure.
            if (port_.error() == QSerialPort::TimeoutError || timer.elapsed() >= writeTimeout_.count()) {
                port_.clearError();
                throw SerialWriteTimeoutError(
                    QStringLiteral("Writing to serial port %1 timed out. The instrument is not taking data; "
                                   "check its connection.")
                        .arg(portName_));
            }
            fail(QStringLiteral("Could not write to serial port %1 (%2).")
                     .arg(portName_, port_.errorString()));
        }
    }
    // An empty Qt buffer only means that the system has the bytes, so the rest of the same budget
    // goes to waiting for them to be sent. If the loop took 30 of 100 ms, 70 remain.
    if (!drainSerialOutput(port_.handle(), std::chrono::milliseconds(remainingMs(timer, writeTimeout_))))
        throw SerialWriteTimeoutError(
            QStringLiteral(
                "Writing to serial port %1 timed out. The instrument is not taking data; check its "
                "connection.")
                .arg(portName_));
}

// Bytes waiting, after taking whatever the system already holds for the port; never blocks.
qint64 SerialConnection::pollInput() {
    // A zero wait that finds nothing leaves an error on the port, which is cleared because an
    // empty input is an ordinary result here.
    if (port_.bytesAvailable() == 0 && !port_.waitForReadyRead(0))
        port_.clearError();
    return port_.bytesAvailable();
}

QString SerialConnection::read(bool wait) {
    if (!port_.isOpen())
        fail(QStringLiteral("Serial port %1 is closed.").arg(portName_));
    if (wait) {
        QElapsedTimer timer;
        timer.start();
        // Bytes already buffered skip the wait altogether. The limit covers the whole wait for the
        // first byte, not each pass.
        while (port_.bytesAvailable() == 0) {
            const int left = remainingMs(timer, first_byte_limit);
            if (left == 0)
                fail(QStringLiteral(
                         "The instrument on %1 did not reply within %2 s. Check that it is switched "
                         "on and connected.")
                         .arg(portName_)
                         .arg(static_cast<double>(first_byte_limit.count()) / 1000.0));
            if (!port_.waitForReadyRead(left)) {
                // Copied first, because clearError() resets it. A time-out or no error goes round
                // again, and the check of the time left decides when to give up.
                const QSerialPort::SerialPortError error = port_.error();
                port_.clearError();
                if (error != QSerialPort::TimeoutError && error != QSerialPort::NoError)
                    fail(QStringLiteral("Serial port %1 failed while waiting for a reply (%2).")
                             .arg(portName_, port_.errorString()));
            }
        }
    }
    Utf8Chunks reply;
    // Without waiting, an empty input skips this loop and the result is an empty text.
    while (pollInput() > 0) {
        const QByteArray chunk = port_.readAll();
        if (chunk.isEmpty())
            break; // the port failed while taking bytes
        // Checked before the chunk is added and counted in raw bytes, not characters; a reply of
        // exactly max_reply_bytes still passes.
        if (reply.byteCount() + chunk.size() > max_reply_bytes)
            fail(QStringLiteral("The instrument on %1 sent a reply longer than %2 bytes.")
                     .arg(portName_)
                     .arg(max_reply_bytes));
        // A refused chunk adds nothing, so the text of the chunks before it is returned.
        if (!reply.append(chunk))
            break;
    }
    return reply.text();
}

} // namespace quellith
