// Messages delivered once when the program exits: (receiver, operation, argument) entries
// registered during start-up, delivered most recently registered first with the exit status as an
// extra argument. A receiver freed before the exit is dropped from the list.
#pragma once
#include <cstddef>

#include "runtime/object.h"

namespace rt {

// The operation takes the argument and then the status ("shutDown:status:"), or only the status
// when the argument is nil ("shutDown:").
void add_exit_message(Object* receiver, Sel op, Value arg = Value());
// Delivers every entry once and empties the list.
void deliver_exit_messages(int status);
size_t exit_message_count();

}  // namespace rt
