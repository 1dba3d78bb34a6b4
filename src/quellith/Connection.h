#pragma once

#include <chrono>

#include <QString>

#include "quellith/Limits.h"

namespace quellith {

// One transport to an instrument. A reply has no terminator: it ends when the line falls silent,
// and each transport decides that in its own way.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual ~Connection();

    // wait = true: wait for the first byte of a reply (at most first_byte_limit), then gather until
    // silence. wait = false: take only what arrives without waiting for a reply.
    virtual QString read(bool wait) = 0;
    virtual void write(const QString& command) = 0;
    virtual void close() = 0;

    // The two bounds on a reply; tests shorten them.
    std::chrono::milliseconds first_byte_limit = Limits::kFirstByteLimit;
    qint64 max_reply_bytes = Limits::kMaxReplyBytes;
};

} // namespace quellith
