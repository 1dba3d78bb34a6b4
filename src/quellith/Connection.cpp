/*
 * Holds the transport base's destructor, which is virtual so that deleting through a Connection
 * pointer destroys the concrete transport.
 */
#include "quellith/Connection.h"

namespace quellith {

Connection::~Connection() = default;

} // namespace quellith
