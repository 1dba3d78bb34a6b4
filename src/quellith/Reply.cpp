/*
 * Sorts a reply into number, array, matrix, text or lines by matching the whole text against
 * numeric patterns, then parses what matched. convertAuto() tries matrix, array and number in turn
 * and treats the rest as text. Each numeric element ends up in parseNumber(), whose
 * ConversionError passes through to the caller, so a reply is converted whole or not at all. The
 * remaining functions read or describe the finished variant.
 */
#include "quellith/Reply.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include <QRegularExpression>

#include "common/Errors.h"
#include "common/TextForm.h"

namespace quellith {
namespace {

// A number of the reply grammar: sign, digits, fraction, lower-case exponent without "+", whose
// own fraction fits the grammar but not the parser. ASCII digits only.
const QString kNumber = QStringLiteral("[+-]?[0-9]+(?:\\.[0-9]+)?(?:e-?[0-9]+(?:\\.[0-9]+)?)?");

// Elements come in comma pairs, so "[1,2;3,4]" is a matrix of two rows and "[1,2]" a matrix of
// one. Anchoring makes the whole reply match, apart from one optional final newline.
const QRegularExpression& matrixPattern() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("\\[(?:%1,%1;?)+\\]\\n?").arg(kNumber)));
    return re;
}
// "[5]" matches here and becomes an array of one element, not a number.
const QRegularExpression& arrayPattern() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("\\[(?:%1;?)+\\]\\n?").arg(kNumber)));
    return re;
}
const QRegularExpression& numberPattern() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("%1\\n?").arg(kNumber)));
    return re;
}

// Removes the listed characters from both ends only; those inside stay. Text made up entirely of
// them becomes empty.
QString strip(const QString& text, const QString& characters) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text.at(begin)))
        ++begin;
    while (end > begin && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QVector<double> parseRow(const QString& row, QChar separator) {
    QVector<double> values;
    // The split keeps empty parts, and parseNumber() throws on one, so a missing element is not
    // skipped silently.
    for (const QString& part : row.split(separator))
        values.append(parseNumber(part));
    return values;
}

// Decimal exponent of the leading significant digit of a well-formed number, used only to tell an
// overflow from an underflow when the parser reports the value out of range.
long long leadingExponent(const std::string& text) {
    const std::size_t ePos = text.find('e');
    const std::string mantissa = text.substr(0, ePos);
    long long exponent = 0;
    if (ePos != std::string::npos) {
        // Saturate: only the sign and rough size matter here.
        const std::string e = text.substr(ePos + 1);
        const bool negative = !e.empty() && e[0] == '-';
        long long magnitude = 0;
        for (char c : e) {
            if (c == '.')
                break;
            // The cap also keeps the multiplication from overflowing, however many digits the
            // exponent has.
            if (c >= '0' && c <= '9')
                magnitude = std::min<long long>(magnitude * 10 + (c - '0'), 1'000'000'000);
        }
        exponent = negative ? -magnitude : magnitude;
    }
    const std::size_t point = mantissa.find('.');
    const std::string integer = mantissa.substr(0, point);
    const std::size_t firstNonZero = integer.find_first_not_of("+-0");
    // Digits before the point raise the exponent: "123e400" gives 400 + 3 - 1 = 402. Signs and
    // leading zeros do not count.
    if (firstNonZero != std::string::npos)
        return exponent + static_cast<long long>(integer.size() - firstNonZero) - 1;
    if (point == std::string::npos)
        return exponent;
    const std::string fraction = mantissa.substr(point + 1);
    const std::size_t fractionNonZero = fraction.find_first_not_of('0');
    if (fractionNonZero == std::string::npos)
        return exponent;
    // Zeros after the point lower it: "0.001e-400" gives -400 - 2 - 1 = -403.
    return exponent - static_cast<long long>(fractionNonZero) - 1;
}

} // namespace

double parseNumber(const QString& text) {
    const std::string s = text.toStdString();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    bool negative = false;
    // The sign is taken off here and put back at the end, so a second sign, as in "+-5", fails the
    // digit test below.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // from_chars takes no "+" and would accept "inf" and "nan"; the grammar starts with a digit.
    if (first == last || *first < '0' || *first > '9')
        throw ConversionError(QStringLiteral("Could not convert \"%1\" to a number.").arg(text));
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Parsing must use up the whole text. For "1e-5.5" it stops before ".5", so the reply is
    // rejected. Out of range is let through, as the text itself is well formed.
    if (result.ptr != last || (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
        throw ConversionError(QStringLiteral("Could not convert \"%1\" to a number.").arg(text));
    // The parser reports overflow and underflow with the same code. "1e400" has leading exponent
    // 400 and becomes infinity; "1e-400" has -400 and becomes zero.
    if (result.ec == std::errc::result_out_of_range)
        value = leadingExponent(s) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    // Negating also gives "-1e-400" its negative zero.
    return negative ? -value : value;
}

Reply convertAuto(const QString& text) {
    static const QString kBracketEnds = QStringLiteral("\n[];");
    if (matrixPattern().match(text).hasMatch()) {
        Matrix matrix;
        // Stripping the ends first also removes a closing semicolon, as in "[1,2;3,4;]", which
        // would otherwise leave an empty last row for parseNumber() to reject.
        for (const QString& row : strip(text, kBracketEnds).split(QLatin1Char(';')))
            matrix.append(parseRow(row, QLatin1Char(',')));
        return matrix;
    }
    if (arrayPattern().match(text).hasMatch())
        return parseRow(strip(text, kBracketEnds), QLatin1Char(';'));
    if (numberPattern().match(text).hasMatch())
        return parseNumber(strip(text, QStringLiteral("\n")));
    // A newline marks text to be tidied: "abc\n" becomes the text "abc", and "a\nb\n" a list of
    // two. Brackets and semicolons at the ends go too.
    if (text.contains(QLatin1Char('\n'))) {
        const QStringList parts = strip(text, QStringLiteral("\n;[]")).split(QLatin1Char('\n'));
        if (parts.size() == 1)
            return parts.front();
        return parts;
    }
    // Text without a newline is returned untouched, including an empty reply and forms outside the
    // grammar such as "1e+5".
    return text;
}

bool isText(const Reply& reply) {
    return std::holds_alternative<QString>(reply);
}

// An empty result may also be a genuine empty text; isText() tells the two apart.
QString textOf(const Reply& reply) {
    if (const auto* text = std::get_if<QString>(&reply))
        return *text;
    return {};
}

// No alternative is coerced: an array of one element throws, as does text that merely contains
// digits.
double toDouble(const Reply& reply) {
    if (const auto* number = std::get_if<double>(&reply))
        return *number;
    throw ConversionError(
        QStringLiteral("Expected a number from the instrument, got %1.").arg(describe(reply)));
}

QString describe(const Reply& reply) {
    struct Visitor {
        QString operator()(double number) const {
            return QStringLiteral("number %1").arg(TextForm::formatDoubleQ(number));
        }
        QString operator()(const QVector<double>& array) const {
            return QStringLiteral("array of %1 numbers").arg(array.size());
        }
        QString operator()(const Matrix& matrix) const {
            return QStringLiteral("matrix of %1 rows").arg(matrix.size());
        }
        QString operator()(const QString& text) const {
            // Cut to 80 characters, so a long reply cannot swamp the message that quotes it.
            return QStringLiteral("text \"%1\"").arg(text.left(80));
        }
        QString operator()(const QStringList& lines) const {
            return QStringLiteral("%1 lines of text").arg(lines.size());
        }
    };
    return std::visit(Visitor{}, reply);
}

} // namespace quellith
