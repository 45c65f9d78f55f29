// The application interface of the script interpreter: the operations of the script interface
// ("tqs_load_app", ...) that scripts reach through their application built-ins, carried out on the
// desktop's applications, and the ids by which scripts name the applications.
#pragma once
#include <cstdint>

struct bi_app_arg;
namespace rt {
class Object;
class Class;
}  // namespace rt

// Calls one operation by name with the interpreter's arguments (the message buffer of 512 bytes
// last, or where the operation's form placed it); 0, or 1 with the failure's text in message.
// An operation the program does not offer answers " Feature is not implemented. ".
int app_script_call(const char* operation, int argc, bi_app_arg* args, char* message);
// Whether app_script_call carries out an operation of that name.
bool app_script_offers(const char* operation);

// Script ids: an object keeps the id it was first given while it lives; ids count from 1 and are
// never given again. Resolving answers the live object under the id when it is of the class, else
// nil. An object about to be freed is forgotten.
int32_t script_id_of(rt::Object* object);
rt::Object* script_object_of(int32_t id, const rt::Class* kind);
void script_id_forget(rt::Object* object);

// Set while a script runs in a debug session, on a thread other than the one that receives the
// user's input: the operations that would wait for the user's keys refuse meanwhile.
extern int32_t scriptDebugSession;
