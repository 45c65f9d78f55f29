// Questions put to an object by name that may go unanswered: each answers the reply when the
// object exists and responds, else the value the caller names for "no answer".
#pragma once
#include <cmath>
#include <cstdint>

#include "runtime/object.h"

namespace rt {

inline int32_t ask_int(Object* o, Sel op, int32_t otherwise = 0) {
  return o && o->respondsTo(op) ? int32_t(o->perform(op).integer()) : otherwise;
}
inline double ask_double(Object* o, Sel op, double otherwise = HUGE_VAL) {
  return o && o->respondsTo(op) ? o->perform(op).dbl() : otherwise;
}
inline Object* ask_obj(Object* o, Sel op) { return o && o->respondsTo(op) ? o->perform(op).obj() : nullptr; }
// The text answered, or "" for none.
inline const char* ask_text(Object* o, Sel op) {
  const char* t = o && o->respondsTo(op) ? o->perform(op).str() : nullptr;
  return t ? t : "";
}

}  // namespace rt
