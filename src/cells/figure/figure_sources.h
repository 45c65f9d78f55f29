// What the figure result cells ask of their sources and of the application, by name: a record
// behind an operation, a number, and the unit codes these cells convert between.
#pragma once
#include <cstdint>

#include "units/no_value.h"
#include "units/unit_table.h"
#include "runtime/object.h"

namespace figure {

enum : int32_t { kMillimeters = 19, kDegrees = 33, kRadians = 36, kPixels = 101 };

// The record the object answers to op; null when it does not answer.
template <class T>
T* record(rt::Object* o, rt::Sel op) {
  if (!o || !op || !o->respondsTo(op)) return nullptr;
  return static_cast<T*>(o->perform(op).ptr());
}

// The number the object answers to op (an integer widened); `none` when it does not answer.
inline double number(rt::Object* o, rt::Sel op, double none = kNoValue) {
  if (!o || !op || !o->respondsTo(op)) return none;
  rt::Value v = o->perform(op);
  if (v.kind() == rt::Value::Kind::Dbl) return v.dbl();
  if (v.kind() == rt::Value::Kind::Int) return static_cast<double>(v.integer());
  return none;
}

// The source's answer to its valid operation; true when it has none.
inline bool answers_valid(rt::Object* o, rt::Sel valid) {
  if (!o) return false;
  if (!valid || !o->respondsTo(valid)) return true;
  const rt::Value v = o->perform(valid);
  return !(v.isNil() || (v.kind() == rt::Value::Kind::Int && v.integer() == 0));
}

}  // namespace figure
