#include "views/params/time_pc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(TimePC, ParamCell, TS_PARAMCELL_DESC "ddi", rt::Archivable::yes, TS_FIELDS(time_, savedTime_, reserved_),
         TS_OP("time", time), TS_OP("time:", time), TS_OP("configClass", configClass));

namespace {
// The number is read from at most this many characters of a text.
constexpr size_t kMaxNumberText = 511;
}  // namespace

TimePC* TimePC::time(double seconds) {
  if (dataValid() && seconds == time_) return this;
  const bool first = !dataValid();
  time_ = seconds;
  if (first) savedTime_ = seconds;
  setValid(1);
  changed();
  return this;
}

ParamCell* TimePC::revert() {
  if (dataValid() && !dataInvalidWhenFiledIn()) time(savedTime_);
  return this;
}

rt::CharString* TimePC::valueDescr() { return dataValid() ? rt::CharString::sprintf("%g", time_) : nullptr; }

rt::CharString* TimePC::valueDescr(const char* text) {
  std::string t(text ? text : "");
  if (t.size() > kMaxNumberText) t.resize(kMaxNumberText);
  const char* start = t.c_str();
  while (*start == ' ') ++start;
  char* end = nullptr;
  double v = std::strtod(start, &end);
  // Whatever follows the number is ignored; no number at the start (or one no clock can hold)
  // leaves the time as it was.
  if (end == start || !std::isfinite(v)) return rt::CharString::sprintf(" Syntax error. ");
  time(v);
  return nullptr;
}

ParamCell* TimePC::copyContentsFrom(ParamCell* other) {
  ParamCell::copyContentsFrom(other);
  if (!other || !other->isKindOf(staticClass()) || !other->dataValid()) return this;
  time(static_cast<TimePC*>(other)->time_);
  savedTime_ = time_;
  return this;
}

const rt::Class* TimePC::configClass() { return rt::class_named("TimeVwCfg"); }

rt::Object* TimePC::fileOutFor(rt::AsciiFiler* filer) {
  if (dataValid()) savedTime_ = time_;
  return ParamCell::fileOutFor(filer);
}
