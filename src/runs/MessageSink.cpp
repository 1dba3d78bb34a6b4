/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "runs/MessageSink.h"

MessageSink::~MessageSink() = default;
