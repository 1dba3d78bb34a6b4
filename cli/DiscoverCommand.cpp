/*
 * Searches for test systems and prints the result on standard output, as plain lines or as one
 * JSON document. Search notes and the message for an empty result go through the console to
 * standard error, so a script reading the results does not meet them.
 */
#include "DiscoverCommand.h"

#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Console.h"
#include "quellith/Device.h"

namespace DiscoverCommand {

QByteArray jsonDocument(const SearchResult& found, const SearchNotes& notes) {
    QJsonArray systems;
    for (const auto& [board, address] : found) {
        QJsonObject system{{QStringLiteral("board_number"), board}, {QStringLiteral("address"), address}};
        // The form of the address alone decides the transport.
        if (quellith::isSerialAddress(address)) {
            system.insert(QStringLiteral("transport"), QStringLiteral("serial"));
        } else {
            system.insert(QStringLiteral("transport"), QStringLiteral("network"));
            // The search keeps the sender of each answer as the instrument's address.
            system.insert(QStringLiteral("answering_address"), address);
        }
        systems.append(system);
    }
    QJsonArray denied;
    for (const PortDenied& port : notes.permission_denied)
        denied.append(
            QJsonObject{{QStringLiteral("port"), port.port}, {QStringLiteral("reason"), port.reason}});
    const QJsonObject document{{QStringLiteral("systems"), systems},
                               {QStringLiteral("permission_denied"), denied}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

int run(Console& console, bool json) {
    SearchNotes notes;
    // The search fills the notes, so they are read only after it returns.
    const SearchResult found = findSMUs(&notes);
    for (const QString& message : notes.messages())
        console.failure(message);
    if (json) {
        const QByteArray text = jsonDocument(found, notes);
        // These bytes go out as the UTF-8 that QJsonDocument produces, not through the local
        // encoding that qPrintable uses.
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    } else {
        // Plain lines without time stamps: this output is meant for scripts.
        for (const auto& [board, address] : found)
            std::fputs(qPrintable(QStringLiteral("%1  %2\n").arg(board).arg(address)), stdout);
    }
    std::fflush(stdout);
    // With --json an empty search has already printed a document whose systems array is empty; the
    // status is still 1.
    if (found.empty()) {
        console.failure(QStringLiteral("No test system found."));
        return 1;
    }
    return 0;
}

} // namespace DiscoverCommand
