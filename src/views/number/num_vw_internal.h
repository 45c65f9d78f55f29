// Menu entries shared by the number view's source files.
#pragma once

#include <string>

#include "runtime/object.h"

class Menu;

namespace numvw {

// An entry that sends op to the receiver when chosen.
Menu* menu_entry(const std::string& text, rt::Sel op, rt::Object* receiver);

// A sub-menu whose entries the receiver's childOp gives when it opens.
Menu* submenu(const char* text, rt::Sel childOp, rt::Object* receiver);

}  // namespace numvw
