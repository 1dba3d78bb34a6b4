#pragma once

#include <string>

#include <QString>

#include "common/Errors.h"

// A token file that cannot be used (missing, unreadable, empty).
QUARVEL_ERROR_KIND(StatusTokenError, IOError);

// The access token of the status server: random, compared in constant time, never logged.
namespace StatusToken {

// 32 bytes from the system's cryptographic random source, as 43 characters of URL-safe base64
// (so it can travel in "?token=").
QString generate();

// Whether the presented token is the expected one, in time that depends only on the expected
// token's length (never on where the two differ). An empty expected token matches nothing.
bool matches(const std::string& presented, const std::string& expected);

// The token held in a file (its first line, trimmed); StatusTokenError when there is none.
QString readFile(const QString& path);

} // namespace StatusToken
