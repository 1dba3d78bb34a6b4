/*
 * Builds a command from a path and arguments, sends it over the handle's first connection and
 * converts what comes back. Path components gather in current_selection until call() joins them
 * with its arguments, empties the path and passes the text to command(). serial() goes straight to
 * command(), so a path under construction survives it. After close() a command throws IOError.
 */
#include "quellith/Device.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "common/Errors.h"
#include "quellith/SerialConnection.h"
#include "quellith/SocketConnection.h"

namespace quellith {

Device::Device(const QString& address, int port, double readTimeout, double writeTimeout) {
    // Checked before the cast to quint16, where 65536 would wrap to 0.
    if (port < 0 || port > 65535)
        throw IOError(QStringLiteral("%1 is not a TCP port number.").arg(port));
    // A non-zero port decides for TCP whatever the address looks like. With port 0 and an empty
    // address the handle has no connection.
    if (port != 0)
        connections.push_back(std::make_unique<SocketConnection>(address, static_cast<quint16>(port)));
    else if (!address.isEmpty())
        connections.push_back(std::make_unique<SerialConnection>(address, readTimeout, writeTimeout));
}

Device::~Device() {
    try {
        close();
    } catch (...) {
        // A destructor must not throw; closing is best effort here.
    }
}

Device& Device::word(const QString& word) {
    current_selection.append(Arg(word));
    return *this;
}

Device& Device::value(const Arg& value) {
    current_selection.append(value);
    return *this;
}

// A path of word "a" and value 2, called with argument 5, gives "a 2 5".
QString Device::commandText(const QList<Arg>& args) const {
    QStringList parts;
    for (const Arg& component : current_selection)
        parts.append(component.text());
    for (const Arg& arg : args)
        parts.append(arg.text());
    return parts.join(QLatin1Char(' '));
}

Reply Device::call(const QList<Arg>& args, CallOptions options) {
    const QString text = commandText(args);
    // Emptied before sending, so a failed call never leaves a half path for the next one.
    current_selection.clear();
    const QString reply = command(text, options.response);
    if (!options.response || !options.autoFormat)
        return reply;
    return convertAuto(reply);
}

QString Device::command(const QString& text, bool returns, double pause) {
    if (connections.empty())
        throw IOError(QStringLiteral("No connection to an instrument is open."));
    // A NaN pause fails the first test and an infinite one the second, so neither reaches
    // sleep_for.
    if (pause > 0 && std::isfinite(pause))
        std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    Connection& connection = *connections.front();
    connection.write(text);
    return connection.read(returns);
}

SerialNumber Device::serial() {
    return SerialNumber::fromReply(command(QStringLiteral("serial"), true));
}

void Device::close() {
    for (auto& connection : connections)
        connection->close();
    // An emptied list makes a second close() do nothing.
    connections.clear();
}

} // namespace quellith
