/*
 * Turns optional figures into JSON values in which a missing one becomes null under its key
 * instead of leaving the key out. A consumer thus finds the same keys whether or not a figure
 * could be worked out.
 */
#include "FigureJson.h"

#include <QString>

namespace FigureJson {

QJsonValue number(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue flag(const std::optional<bool>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue lifetimeObject(const LifetimeFigures::Lifetime& lt) {
    return QJsonObject{{QStringLiteral("hours"), number(lt.hours)},
                       {QStringLiteral("extrapolated"), lt.extrapolated},
                       {QStringLiteral("beyond_data"), number(lt.beyond_data)},
                       {QStringLiteral("coarse"), flag(lt.coarse)},
                       {QStringLiteral("low"), number(lt.low)},
                       {QStringLiteral("high"), number(lt.high)},
                       {QStringLiteral("withheld"), lt.withheld ? QJsonValue(*lt.withheld) : QJsonValue()}};
}

// values and kPercents run in parallel: entry i is stored under percentage i written as text,
// since JSON keys are strings. The two must keep the same length and order.
QJsonObject lifetimes(const LifetimeFigures::Lifetimes& values) {
    QJsonObject object;
    for (std::size_t i = 0; i < values.size(); ++i)
        object.insert(QString::number(LifetimeFigures::kPercents[i]),
                      values[i] ? lifetimeObject(*values[i]) : QJsonValue(QJsonValue::Null));
    return object;
}

} // namespace FigureJson
