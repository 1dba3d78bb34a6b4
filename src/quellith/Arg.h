#pragma once

#include <variant>

#include <QString>

namespace quellith {

// One component of a command path or one argument: a word or text, an integer, a double or a
// boolean, each with its own text form on the wire.
class Arg {
public:
    Arg(const char* text) : value_(QString::fromUtf8(text)) {}
    Arg(const QString& text) : value_(text) {}
    Arg(int number) : value_(static_cast<long long>(number)) {}
    Arg(long number) : value_(static_cast<long long>(number)) {}
    Arg(long long number) : value_(number) {}
    Arg(unsigned number) : value_(static_cast<long long>(number)) {}
    Arg(double number) : value_(number) {}
    Arg(bool flag) : value_(flag) {}

    // Words as they are, integers in decimal, booleans "True"/"False", doubles in the shortest
    // round-trip form.
    QString text() const;

    bool operator==(const Arg& other) const = default;

private:
    std::variant<QString, long long, double, bool> value_;
};

} // namespace quellith
