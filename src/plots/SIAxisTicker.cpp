/*
 * Puts ticks and units into a form people read at a glance, with the prefix or time unit chosen
 * from the end of the range that lies farther from zero. SIAxisTicker::generate() sets scale_
 * first, and the base class then calls getTickLabel() for each tick while it works, so a label
 * uses the scale of the range being ticked. plainUnitText() stands apart and prepares the unit for
 * the axis label.
 */
#include "plots/SIAxisTicker.h"

#include <cmath>

#include <QRegularExpression>
#include <QTextDocumentFragment>

SIPrefix SIPrefix::forValue(double magnitude) {
    magnitude = std::fabs(magnitude);
    // Zero has no logarithm, and casting an infinite or NaN result to int is undefined, so such
    // values keep scale 1 and no prefix.
    if (!std::isfinite(magnitude) || magnitude < 1e-25)
        return {};
    // y z a f p n µ m - k M G T P E Z Y; µ is the micro sign U+00B5.
    static const QStringList prefixes = {QStringLiteral("y"),    QStringLiteral("z"), QStringLiteral("a"),
                                         QStringLiteral("f"),    QStringLiteral("p"), QStringLiteral("n"),
                                         QString(QChar(0x00B5)), QStringLiteral("m"), QString(),
                                         QStringLiteral("k"),    QStringLiteral("M"), QStringLiteral("G"),
                                         QStringLiteral("T"),    QStringLiteral("P"), QStringLiteral("E"),
                                         QStringLiteral("Z"),    QStringLiteral("Y")};
    // A tiny allowance keeps exact powers of 1000 that come out of log10 a hair low (1e-3 -> m).
    const int power = std::clamp(static_cast<int>(std::floor(std::log10(magnitude) / 3.0 + 1e-9)), -8, 8);
    // For 0.0004 the logarithm is about -3.4, a third of it -1.13, and the floor -2: scale 1e6 and
    // index 6, so it reads 400 µ.
    return {std::pow(1000.0, -power), prefixes.at(power + 8)};
}

SIPrefix SIPrefix::forRange(const QCPRange& range) {
    return forValue(std::max(std::fabs(range.lower), std::fabs(range.upper)));
}

TimeUnit TimeUnit::forRange(const QCPRange& range) {
    const double hours = std::max(std::fabs(range.lower), std::fabs(range.upper));
    if (hours < 1.0)
        return {60.0, QStringLiteral("Minutes")};
    if (hours >= 72.0)
        return {1.0 / 24.0, QStringLiteral("Days")};
    return {1.0, QStringLiteral("Hours")};
}

void SIAxisTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                            QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) {
    if (hours_) {
        // Ticked in the unit, so that steps are whole minutes or days, then put back in hours.
        const double unit = TimeUnit::forRange(range).scale;
        // The labels are made inside the base call, where the ticks are already in the unit;
        // another scale would count twice. A range of 0 to 0.5 hours is ticked as 0 to 30, and a
        // tick labelled 10 goes back as 0.1667.
        scale_ = 1.0;
        QCPAxisTicker::generate(QCPRange(range.lower * unit, range.upper * unit), locale, formatChar,
                                precision, ticks, subTicks, tickLabels);
        for (double& tick : ticks)
            tick /= unit;
        if (subTicks)
            for (double& tick : *subTicks)
                tick /= unit;
        return;
    }
    scale_ = prefixed_ ? SIPrefix::forRange(range).scale : 1.0;
    QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
}

QString SIAxisTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) {
    return QCPAxisTicker::getTickLabel(tick * scale_, locale, formatChar, precision);
}

QString plainUnitText(const QString& richText) {
    static const QString digits = QStringLiteral("0123456789+-=()n");
    static const QString superscripts = QString::fromUtf8("⁰¹²³⁴⁵⁶⁷⁸⁹⁺⁻⁼⁽⁾ⁿ");
    static const QString subscripts = QString::fromUtf8("₀₁₂₃₄₅₆₇₈₉₊₋₌₍₎ₙ");
    auto convert = [](const QString& text, const QString& target) {
        QString out;
        for (const QChar c : text) {
            const int i = digits.indexOf(c);
            // The three strings must keep the same order and length, since the index in one picks
            // the character in another. Characters without a raised or lowered form stay as they
            // are.
            out += i >= 0 ? target.at(i) : c;
        }
        return out;
    };
    QString text = richText;
    static const QRegularExpression sup(QStringLiteral("<sup>(.*?)</sup>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sub(QStringLiteral("<sub>(.*?)</sub>"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const auto& [expression, target] : {std::pair{&sup, &superscripts}, std::pair{&sub, &subscripts}}) {
        QRegularExpressionMatch match;
        // Each pass searches from the start because the replacement shifts the text. It also
        // removes one pair of tags, so the loop ends.
        while ((match = expression->match(text)).hasMatch())
            text.replace(match.capturedStart(), match.capturedLength(), convert(match.captured(1), *target));
    }
    if (!text.contains('<') && !text.contains('&'))
        return text;
    // The scripts must be converted by now: plain text drops the tags and would turn
    // "m<sup>2</sup>" into "m2".
    return QTextDocumentFragment::fromHtml(text).toPlainText();
}
