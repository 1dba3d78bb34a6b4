#pragma once

#include <compare>
#include <optional>

#include <QString>
#include <QStringList>

#include "QuarvelVersion.h"

// A version identifier under the PEP 440 scheme: parsing of every form the scheme accepts
// (epochs, pre-, post- and development releases, local versions, the implicit and alternative
// spellings), the normalised text form and the scheme's ordering.
class Version {
public:
    // Parses text (surrounding white space is ignored, letters in any case). Returns nothing when
    // the text is not a valid version.
    static std::optional<Version> parse(const QString& text);

    // The normalised text, e.g. "1!2.0rc1.post3.dev4+ubuntu.1".
    QString normalized() const;
    QString toString() const { return normalized(); }

    // The program's own version.
    static const Version& program();

    bool isPrerelease() const { return pre_.has_value() || dev_.has_value(); }
    bool isPostrelease() const { return post_.has_value(); }
    bool isDevrelease() const { return dev_.has_value(); }
    bool hasLocal() const { return !local_.isEmpty(); }

    friend std::strong_ordering operator<=>(const Version& a, const Version& b) { return compare(a, b); }
    friend bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }

private:
    // Non-negative integers of any size, held as digit strings without leading zeros.
    using Number = QString;
    struct Pre {
        int kind; // 0 = a, 1 = b, 2 = rc
        Number number;
    };

    static std::strong_ordering compare(const Version& a, const Version& b);

    Number epoch_ = QStringLiteral("0");
    QList<Number> release_;
    std::optional<Pre> pre_;
    std::optional<Number> post_;
    std::optional<Number> dev_;
    QStringList local_; // lower case segments
};

// The program's version text, from project(VERSION).
inline const char* const PROGRAM_VERSION_TEXT = QUARVEL_VERSION_TEXT;
