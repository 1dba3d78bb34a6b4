#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/OrderedMap.h"
#include "common/SettingsDict.h"

// The INI text of settings profiles, written and read by the project's own code. The reading rules
// are short and a general INI library's extras (continuation lines, inline comments, line-length
// limits) would only change values the application wrote.
namespace IniStore {

// A read profile: section -> lower-case key -> value text, in file order.
using Section = OrderedMap<QString, QString>;
using Profile = OrderedMap<QString, Section>;

// "[SECTION]" then "key = value" per key then an empty line, for every section in order; keys in
// lower case, values verbatim, CR LF line ends, the system's 8-bit encoding. Throws SettingsError
// for a value or name that one line cannot hold (a line break in it).
QByteArray iniText(const SettingsDict& settings);

// Where each key of a read profile stands: section -> lower-case key -> line number (from 1).
using LineNumbers = OrderedMap<QString, OrderedMap<QString, int>>;

// A profile as read, with what the reading had to skip.
struct Reading {
    Profile profile;
    LineNumbers lines;
    // Each line the reading skipped, with its number, its text and why: for the user.
    QStringList problems;
};

// Parses INI text. Keys are split from values at the first "=" or ":", keys are lower-cased, keys
// and values trimmed of blanks; empty lines and lines starting with "#" or ";" are ignored. Each
// line stands alone: an indented line is not a continuation, " ;" inside a value is part of the
// value, and lines have no length limit. A section line is "[" up to the first "]"; keys before any
// section, keys below a "[" line without "]", and lines without a key are skipped (and logged); a
// repeated section is merged, a repeated key keeps the last value.
Profile parseIni(const QByteArray& text);
// The same reading, keeping the skipped lines and the line of every key.
Reading readIni(const QByteArray& text);

} // namespace IniStore
