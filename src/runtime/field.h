// Declared fields: what the archive writer and reader, deep copy and dumps know of an object's
// members. A field is named, typed by its C++ type and reached through its member pointer; its
// archive letter comes from the class's type description and is checked against the type when the
// registry freezes. Field lists are written with TS_FIELDS (class_def.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace rt {

class Object;
class Class;

enum class FieldKind : uint8_t {
  Int,       // 8-, 16- or 32-bit integer: c C s S i I l L !
  Float,     // f
  Double,    // d e
  Text,      // rt::Str: *
  Selector,  // rt::Sel written as its name: *
  Ref,       // pointer to an object class: @
  ClassRef,  // const rt::Class*: # (class name) or @ (class record)
  Block,     // rt::Block, an owned pointer record: $ ^
  RawPtr,    // any other pointer: $ ^, written when a pointer record holds it, never read back
  Struct     // a plain structure with a TS_STRUCT member list: {...}
};

struct FieldDesc;

// What the run time can do with a value of one C++ type. One table per type, shared by every field.
struct TypeOps {
  FieldKind kind;
  uint8_t size;   // bytes of an integer
  bool isSigned;  // of an integer
  int64_t (*getInt)(const void* slot);
  void (*setInt)(void* slot, int64_t v);
  double (*getReal)(const void* slot);
  void (*setReal)(void* slot, double v);
  Object* (*getRef)(const void* slot);
  void (*setRef)(void* slot, Object* o);  // only with an object of refClass or nil
  const Class* (*refClass)();             // the class a reference must be a kind of
  bool watches;                           // a reference that owns no share (rt::Watch)
  const FieldDesc* (*members)();          // structure members, ended by an entry without name
  const char* typeName;                   // for messages
};

struct FieldDesc {
  const char* name = nullptr;  // the C++ member name; null ends a list
  const TypeOps* type = nullptr;
  uint32_t count = 1;     // elements of an array member
  bool isArray = false;
  uint32_t stride = 0;    // bytes from one array element to the next
  void* (*slot)(void* base) = nullptr;  // address of the member (its first element) in an object or structure
};

}  // namespace rt
