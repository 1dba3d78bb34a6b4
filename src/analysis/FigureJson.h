#pragma once

#include <optional>

#include <QJsonObject>
#include <QJsonValue>

#include "analysis/LifetimeFigures.h"

// The JSON forms of figures of merit, shared by `quarvel-cli analyse --json` and the status
// server's document, so that a figure reads the same wherever it is published.
namespace FigureJson {

// A number, or null where there is none.
QJsonValue number(const std::optional<double>& value);

// A flag, or null where it does not apply.
QJsonValue flag(const std::optional<bool>& value);

// One LTx: {"hours", "extrapolated", "beyond_data", "coarse", "low", "high", "withheld"}.
QJsonValue lifetimeObject(const LifetimeFigures::Lifetime& lt);

// The LTx figures: {"95": {...} or null, "90": ..., ...}.
QJsonObject lifetimes(const LifetimeFigures::Lifetimes& values);

} // namespace FigureJson
