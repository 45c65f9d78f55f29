// Small by-name questions and colour lookups shared by the filled plot's source files.
#pragma once
#include <cmath>
#include <cstdint>

#include "runtime/object.h"
#include "toolkit/graphics/color_map.h"

namespace fcplot {

inline int32_t ask_int(rt::Object* o, rt::Sel op, int32_t otherwise = 0) {
  return o && o->respondsTo(op) ? int32_t(o->perform(op).integer()) : otherwise;
}
inline double ask_double(rt::Object* o, rt::Sel op, double otherwise = HUGE_VAL) {
  return o && o->respondsTo(op) ? o->perform(op).dbl() : otherwise;
}
inline rt::Object* ask_obj(rt::Object* o, rt::Sel op) {
  return o && o->respondsTo(op) ? o->perform(op).obj() : nullptr;
}
inline const char* ask_text(rt::Object* o, rt::Sel op) {
  const char* t = o && o->respondsTo(op) ? o->perform(op).str() : nullptr;
  return t ? t : "";
}

// A double truncated toward zero into 32 bits; values beyond the range stop at its ends rather
// than wrap, and a value that is no number gives 0.
inline int32_t trunc_int(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int32_t(v);
}

// The colour index of one of the colour map's named colours; 0 without a colour map.
inline int32_t named(int16_t (ColorMap::*which)() const) {
  const ColorMap* m = ColorMap::current();
  return m ? m->colorIndexAt((m->*which)()) : 0;
}

}  // namespace fcplot
