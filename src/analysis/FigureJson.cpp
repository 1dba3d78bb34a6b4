#include "FigureJson.h"

#include <QString>

namespace FigureJson {

QJsonValue number(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject lifetimes(const LifetimeFigures::Lifetimes& values) {
    QJsonObject object;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& lt = values[i];
        object.insert(QString::number(LifetimeFigures::kPercents[i]),
                      lt ? QJsonValue(QJsonObject{{QStringLiteral("hours"), lt->hours},
                                                  {QStringLiteral("extrapolated"), lt->extrapolated},
                                                  {QStringLiteral("beyond_data"), number(lt->beyond_data)}})
                         : QJsonValue(QJsonValue::Null));
    }
    return object;
}

} // namespace FigureJson
