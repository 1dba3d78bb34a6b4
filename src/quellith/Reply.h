#pragma once

#include <variant>

#include <QString>
#include <QStringList>
#include <QVector>

namespace quellith {

using Matrix = QVector<QVector<double>>;
// A converted reply: number, numeric array, numeric matrix (row, then column), text, list of texts.
using Reply = std::variant<double, QVector<double>, Matrix, QString, QStringList>;

// The "auto" reply conversion. Throws ConversionError for a reply that looks numeric but does not
// parse (an exponent with a fraction, "1e-5.5").
Reply convertAuto(const QString& text);

bool isText(const Reply& reply);
// The text alternative, or "" for any other alternative.
QString textOf(const Reply& reply);
// A number reply as double; ConversionError for any other alternative.
double toDouble(const Reply& reply);

// Parses one decimal number of the reply grammar (optional sign, digits, optional fraction,
// optional exponent). Out-of-range magnitudes give ±inf or ±0.0 as a decimal reader would.
// Throws ConversionError when the text is not a complete decimal number.
double parseNumber(const QString& text);

// Short description of a reply for messages ("number 1.5", "text \"abc\"", ...).
QString describe(const Reply& reply);

} // namespace quellith
