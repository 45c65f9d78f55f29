// A readable listing of an object's declared fields, one per line, for diagnosis and tests.
#pragma once
#include <string>

namespace rt {

class Object;

// "ClassName\n  field = value\n ...": integers and numbers as written in archives, texts quoted,
// references as the class name of the object referred to (or nil), then the indexed elements.
std::string dump_object(Object* o);

}  // namespace rt
