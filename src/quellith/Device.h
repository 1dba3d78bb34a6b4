#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "quellith/Arg.h"
#include "quellith/Connection.h"
#include "quellith/Reply.h"
#include "quellith/SerialNumber.h"

namespace quellith {

struct CallOptions {
    // true: wait for the reply. false: no wait; the text of the non-waiting read comes back raw.
    bool response = true;
    // true: the "auto" conversion; false: the reply text unconverted.
    bool autoFormat = true;
};

// A handle on one instrument. It opens its connection when made and closes it when destroyed, so a
// scope that leaves by an exception closes the connection and lets the exception go on unchanged.
// Used by one thread only.
class Device {
public:
    // port != 0: a TCP connection to (address, port). Otherwise, for a non-empty address, a serial
    // connection on the port named by the address, with the given time-outs in seconds.
    Device(const QString& address, int port, double readTimeout = 0.1, double writeTimeout = 0.1);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    // A handle can be handed out by a function that opens it; the moved-from one holds nothing.
    Device(Device&&) noexcept = default;
    Device& operator=(Device&&) = delete;

    // Append to the command path; both return the handle so components chain.
    Device& word(const QString& word);
    Device& value(const Arg& value);

    // Sends the path followed by args, empties the path and returns the reply.
    Reply call(const QList<Arg>& args = {}, CallOptions options = {});
    // Pauses, writes text on the first connection and reads with read(wait = returns).
    QString command(const QString& text, bool returns, double pause = Limits::kCommandPause);
    // Sends "serial" and cuts the record out of the reply; every call asks the instrument again.
    SerialNumber serial();
    void close();

    // The text a call with args would send now (the path and args joined with single spaces).
    QString commandText(const QList<Arg>& args = {}) const;

    std::vector<std::unique_ptr<Connection>> connections;
    QList<Arg> current_selection;
};

// Address rule of the whole program: an address containing "COM" or beginning with "/" (a device
// path) names a serial port; anything else is an IPv4 address on TCP port 8888.
inline constexpr int kInstrumentTcpPort = 8888;
bool isSerialAddress(const QString& address);
int portForAddress(const QString& address);

} // namespace quellith
