#pragma once

#include <chrono>

#include <QtGlobal>

namespace quellith {

// The link's fixed timings and its two safety bounds, in one place.
namespace Limits {

// Pause before every command, so the instrument never sees two commands back to back.
inline constexpr double kCommandPause = 0.001;
// A TCP reply ends after this much silence.
inline constexpr std::chrono::milliseconds kSocketReceiveTimeout{70};
// Bytes asked for per TCP receive.
inline constexpr qint64 kSocketReceiveSize = 576;

// An awaited reply whose first byte has not come after this long is given up: a silent or
// unplugged instrument must not hang a run or the window. Generous, because a single measurement
// at high oversampling takes the instrument a while before it answers.
inline constexpr std::chrono::milliseconds kFirstByteLimit{10000};
// A TCP connection that has not been made after this long is given up with a connection error,
// instead of waiting for the system's own time-out (about two minutes for a filtered port) with
// the caller, the window included, frozen. An instrument on the local network answers a connect
// within milliseconds.
inline constexpr std::chrono::milliseconds kConnectLimit{3000};
// A reply larger than this is given up, so a peer that streams without pause cannot grow memory
// without end. Every reply the program relies on is well under a hundred bytes.
inline constexpr qint64 kMaxReplyBytes = 64 * 1024;

} // namespace Limits
} // namespace quellith
