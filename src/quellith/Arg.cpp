/*
 * Produces an argument's wire text by visiting the stored variant, with one overload for each
 * alternative; the constructors have already widened integers to long long.
 */
#include "quellith/Arg.h"

#include "common/TextForm.h"

namespace quellith {

QString Arg::text() const {
    struct Visitor {
        QString operator()(const QString& text) const { return text; }
        QString operator()(long long number) const { return QString::number(number); }
        QString operator()(double number) const { return TextForm::formatDoubleQ(number); }
        QString operator()(bool flag) const { return TextForm::formatBool(flag); }
    };
    return std::visit(Visitor{}, value_);
}

} // namespace quellith
