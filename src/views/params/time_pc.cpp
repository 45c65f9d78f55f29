#include "views/params/time_pc.h"

#include <cmath>
#include <cstdlib>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(TimePC, ParamCell, "#SS@@@@@iiicd", rt::Archivable::yes, TS_FIELDS(time_), TS_OP("time", time),
         TS_OP("time:", time));

TimePC* TimePC::time(double seconds) {
  if (dataValid() && seconds == time_) return this;
  time_ = seconds;
  setValid(1);
  changed();
  return this;
}

rt::CharString* TimePC::valueDescr() { return dataValid() ? rt::CharString::sprintf("%g", time_) : nullptr; }

rt::CharString* TimePC::valueDescr(const char* text) {
  const char* t = text ? text : "";
  char* end = nullptr;
  double v = std::strtod(t, &end);
  // Whatever follows the number is ignored; no number at the start (or one no clock can hold)
  // leaves the time as it was.
  if (end == t || !std::isfinite(v)) return rt::CharString::sprintf(" Syntax error. ");
  time(v);
  return nullptr;
}

ParamCell* TimePC::copyContentsFrom(ParamCell* other) {
  if (other && other->isKindOf(staticClass()) && other->dataValid()) time(static_cast<TimePC*>(other)->time_);
  return this;
}
