/*
 * Defines the defaulted destructor of MessageSink outside its class.
 */
#include "presenters/MessageSink.h"

MessageSink::~MessageSink() = default;
