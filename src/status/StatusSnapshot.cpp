/*
 * Turns a snapshot into the JSON document that watchers read, and keeps its message list short.
 * toJson() hands each tab to its own helper, and the lifetime helper hands on each pixel in turn.
 * Two kinds of absence stay apart: a tab the program lacks has no key at all, while an unset
 * integer, time or reason inside a tab is written as null.
 */
#include "StatusSnapshot.h"

#include <QJsonArray>

#include "analysis/FigureJson.h"

namespace {

QJsonValue integer(const std::optional<int>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// An invalid time, such as the start of a run not yet begun, becomes null rather than an empty
// text. A local time is written without its offset from UTC.
QJsonValue instant(const QDateTime& time) {
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

QJsonObject pixelObject(const StatusSnapshot::Pixel& p) {
    using FigureJson::number;
    return QJsonObject{
        {QStringLiteral("pixel"), p.pixel},
        {QStringLiteral("state"), p.state},
        {QStringLiteral("reason"), p.reason.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(p.reason)},
        {QStringLiteral("time_s"), number(p.time_s)},
        {QStringLiteral("voltage"), number(p.voltage)},
        {QStringLiteral("current"), number(p.current)},
        {QStringLiteral("luminance"), number(p.luminance)},
        {QStringLiteral("l_over_l0"), number(p.l_over_l0)},
        {QStringLiteral("lt"), FigureJson::lifetimes(p.lt)}};
}

QJsonObject lifetimeObject(const StatusSnapshot::Lifetime& l) {
    using FigureJson::number;
    QJsonArray pixels;
    for (const StatusSnapshot::Pixel& p : l.pixels)
        pixels.append(pixelObject(p));
    return QJsonObject{{QStringLiteral("state"), l.state},
                       {QStringLiteral("device"), l.device},
                       {QStringLiteral("started"), instant(l.started)},
                       {QStringLiteral("elapsed_h"), number(l.elapsed_h)},
                       {QStringLiteral("time_left_h"), number(l.time_left_h)},
                       {QStringLiteral("cycles"), l.cycles},
                       {QStringLiteral("pixels"), pixels}};
}

QJsonObject characterisationObject(const StatusSnapshot::Characterisation& c) {
    return QJsonObject{{QStringLiteral("state"), c.state},
                       {QStringLiteral("device"), c.device},
                       {QStringLiteral("pixel"), integer(c.pixel)},
                       {QStringLiteral("point"), integer(c.point)},
                       {QStringLiteral("points"), integer(c.points)}};
}

} // namespace

QJsonObject StatusSnapshot::Message::toJson() const {
    return QJsonObject{{QStringLiteral("time"), instant(time)},
                       {QStringLiteral("tab"), tab},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("error"), error}};
}

// Appending first and trimming from the front keeps the newest: with 50 held, the 51st pushes out
// the oldest. The loop also cuts back a list that was filled directly, since the member is public.
void StatusSnapshot::addMessage(Message message) {
    messages.append(std::move(message));
    while (messages.size() > kMessages)
        messages.removeFirst();
}

QJsonObject StatusSnapshot::toJson() const {
    // The array keeps the list's order, oldest first, and is empty rather than null when there are
    // no messages. The object's own keys are sorted by QJsonObject, so their order here does not
    // matter.
    QJsonArray list;
    for (const Message& m : messages)
        list.append(m.toJson());
    QJsonObject object{
        {QStringLiteral("software"), QJsonObject{{QStringLiteral("name"), software.name},
                                                 {QStringLiteral("version"), software.version},
                                                 {QStringLiteral("program"), software.program}}},
        {QStringLiteral("messages"), list}};
    if (lifetime)
        object.insert(QStringLiteral("lifetime"), lifetimeObject(*lifetime));
    if (characterisation)
        object.insert(QStringLiteral("characterisation"), characterisationObject(*characterisation));
    return object;
}
