/*
 * Turns version text into digit strings and optional parts, writes it back in one canonical
 * spelling, and orders two versions. A single regular expression does all the syntax checking, so
 * parse only reads its named groups and fills in defaults. Numbers stay as text with leading zeros
 * removed, which lets them have any length and is what compareNumbers relies on. The comparison
 * goes through epoch, release, pre-release, post, development and local parts in that order and
 * stops at the first difference.
 */
#include "gui/Version.h"

#include <QRegularExpression>

namespace {

// The grammar of PEP 440's appendix, with its permitted separators and spellings.
const QRegularExpression& versionPattern() {
    // Static, so the expression is built on the first call and shared by all later ones.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^\s*v?)"
            R"((?:(?<epoch>[0-9]+)!)?)"
            R"((?<release>[0-9]+(?:\.[0-9]+)*))"
            R"((?<pre>[-_.]?(?<pre_l>alpha|beta|preview|pre|rc|a|b|c)[-_.]?(?<pre_n>[0-9]+)?)?)"
            R"((?<post>(?:-(?<post_n1>[0-9]+))|(?:[-_.]?(?<post_l>post|rev|r)[-_.]?(?<post_n2>[0-9]+)?))?)"
            R"((?<dev>[-_.]?(?<dev_l>dev)[-_.]?(?<dev_n>[0-9]+)?)?)"
            R"((?:\+(?<local>[a-z0-9]+(?:[-_.][a-z0-9]+)*))?)"
            R"(\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Stops before the last character, so a string of zeros keeps one digit: "007" gives "7" and "000"
// gives "0". Empty text comes back empty.
QString stripZeros(const QString& digits) {
    int first = 0;
    while (first < digits.size() - 1 && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

// Accepts ASCII digits only and rejects empty text.
bool isNumber(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Digit strings without leading zeros: the longer one is greater, equal lengths compare by text.
std::strong_ordering compareNumbers(const QString& a, const QString& b) {
    // Holds only for stripped input: "10" beats "9" by length alone, but an unstripped "09" would
    // wrongly beat "9".
    if (a.size() != b.size())
        return a.size() <=> b.size();
    const int c = QString::compare(a, b);
    return c <=> 0;
}

std::strong_ordering compareText(const QString& a, const QString& b) {
    return QString::compare(a, b) <=> 0;
}

// Local segments: a numeric segment sorts after any alphanumeric one; numbers by value, others
// as text; a version with more segments sorts after one whose segments are its prefix.
std::strong_ordering compareLocal(const QStringList& a, const QStringList& b) {
    const int common = std::min(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        // A segment counts as numeric only when it is digits throughout, so 1.0+5 sorts after
        // 1.0+abc, and "5a" is compared as text.
        const bool an = isNumber(a[i]);
        const bool bn = isNumber(b[i]);
        if (an != bn)
            return an ? std::strong_ordering::greater : std::strong_ordering::less;
        // parse keeps leading zeros in local segments, so they are stripped here: +01 and +1
        // compare equal.
        const auto c = an ? compareNumbers(stripZeros(a[i]), stripZeros(b[i])) : compareText(a[i], b[i]);
        if (c != 0)
            return c;
    }
    return a.size() <=> b.size();
}

} // namespace

std::optional<Version> Version::parse(const QString& text) {
    const QRegularExpressionMatch m = versionPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Version v;
    // Without an epoch the member keeps its default "0", so "0!1.0" and "1.0" give the same value.
    if (m.capturedLength(QStringLiteral("epoch")) > 0)
        v.epoch_ = stripZeros(m.captured(QStringLiteral("epoch")));
    for (const QString& part : m.captured(QStringLiteral("release")).split(QLatin1Char('.')))
        v.release_ << stripZeros(part);
    if (m.capturedLength(QStringLiteral("pre")) > 0) {
        const QString label = m.captured(QStringLiteral("pre_l")).toLower();
        // The default covers the remaining spellings rc, c, pre and preview, which all count as
        // release candidates.
        int kind = 2;
        if (label == QLatin1String("a") || label == QLatin1String("alpha"))
            kind = 0;
        else if (label == QLatin1String("b") || label == QLatin1String("beta"))
            kind = 1;
        const QString n = m.captured(QStringLiteral("pre_n"));
        // A label without a number means number 0, so "1.0a" equals "1.0a0".
        v.pre_ = Pre{kind, n.isEmpty() ? QStringLiteral("0") : stripZeros(n)};
    }
    if (m.capturedLength(QStringLiteral("post")) > 0) {
        // The number is in post_n1 for the bare dash form ("1.0-2") and in post_n2 for the spelled
        // form ("1.0.post2"). A spelled form without a number counts as 0.
        QString n = m.captured(QStringLiteral("post_n1"));
        if (n.isEmpty())
            n = m.captured(QStringLiteral("post_n2"));
        v.post_ = n.isEmpty() ? QStringLiteral("0") : stripZeros(n);
    }
    if (m.capturedLength(QStringLiteral("dev")) > 0) {
        const QString n = m.captured(QStringLiteral("dev_n"));
        v.dev_ = n.isEmpty() ? QStringLiteral("0") : stripZeros(n);
    }
    if (m.capturedLength(QStringLiteral("local")) > 0) {
        static const QRegularExpression separators(QStringLiteral("[-_.]"));
        // Lower case and a plain list make "Ubuntu-1" and "ubuntu.1" the same local version.
        v.local_ = m.captured(QStringLiteral("local")).toLower().split(separators);
    }
    return v;
}

// The parts are written in the order in which the pattern reads them, so the result parses back to
// an equal version.
QString Version::normalized() const {
    QString text;
    if (epoch_ != QLatin1String("0"))
        text += epoch_ + QLatin1Char('!');
    // Trailing zeros are kept here although compare ignores them: 1.0 and 1.0.0 are equal but have
    // different texts.
    text += release_.join(QLatin1Char('.'));
    if (pre_) {
        // Indexed by Pre::kind, so the order must match the kinds that parse assigns.
        static const char* const labels[] = {"a", "b", "rc"};
        text += QLatin1String(labels[pre_->kind]) + pre_->number;
    }
    if (post_)
        text += QStringLiteral(".post") + *post_;
    if (dev_)
        text += QStringLiteral(".dev") + *dev_;
    if (!local_.isEmpty())
        text += QLatin1Char('+') + local_.join(QLatin1Char('.'));
    return text;
}

const Version& Version::program() {
    // Parsed once, on the first call; later calls return the same object.
    static const Version version = *parse(QString::fromLatin1(PROGRAM_VERSION_TEXT));
    return version;
}

std::strong_ordering Version::compare(const Version& a, const Version& b) {
    if (auto c = compareNumbers(a.epoch_, b.epoch_); c != 0)
        return c;

    // Release: trailing zeros do not count (1.0 == 1.0.0).
    auto significant = [](const QList<Number>& release) {
        int n = release.size();
        // At least one part stays, so 0.0 shortens to 0 and not to an empty release.
        while (n > 1 && release.at(n - 1) == QLatin1String("0"))
            --n;
        return n;
    };
    const int na = significant(a.release_);
    const int nb = significant(b.release_);
    // The shorter release is padded with zeros: 1.2 against 1.2.1 compares 0 with 1 in the third
    // place and sorts first.
    for (int i = 0; i < std::max(na, nb); ++i) {
        const Number& x = i < na ? a.release_.at(i) : QStringLiteral("0");
        const Number& y = i < nb ? b.release_.at(i) : QStringLiteral("0");
        if (auto c = compareNumbers(x, y); c != 0)
            return c;
    }

    // Pre-release rank: a development release of a final version (1.0.dev1) sorts before every
    // pre-release of it; a final or post release sorts after all of them.
    auto preRank = [](const Version& v) {
        // Tested first, so 1.0a1.dev1 ranks with the pre-releases. The whole order is then
        // 1.0.dev1, 1.0a1.dev1, 1.0a1, 1.0, 1.0.post1.dev1, 1.0.post1.
        if (v.pre_)
            return 1;
        if (!v.post_ && v.dev_)
            return 0;
        return 2;
    };
    if (auto c = preRank(a) <=> preRank(b); c != 0)
        return c;
    // The ranks are equal here, so either both versions have a pre-release or neither has one.
    if (a.pre_ && b.pre_) {
        if (auto c = a.pre_->kind <=> b.pre_->kind; c != 0)
            return c;
        if (auto c = compareNumbers(a.pre_->number, b.pre_->number); c != 0)
            return c;
    }

    // No post release sorts before any post release.
    if (a.post_.has_value() != b.post_.has_value())
        return a.post_.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (a.post_ && b.post_)
        if (auto c = compareNumbers(*a.post_, *b.post_); c != 0)
            return c;

    // No development release sorts after any development release.
    if (a.dev_.has_value() != b.dev_.has_value())
        return a.dev_.has_value() ? std::strong_ordering::less : std::strong_ordering::greater;
    if (a.dev_ && b.dev_)
        if (auto c = compareNumbers(*a.dev_, *b.dev_); c != 0)
            return c;

    // No local version sorts before any local version.
    if (a.local_.isEmpty() != b.local_.isEmpty())
        return a.local_.isEmpty() ? std::strong_ordering::less : std::strong_ordering::greater;
    return compareLocal(a.local_, b.local_);
}
