#include "views/params/num_pc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(NumPC, ParamCell, "#SS@@@@@iiicdddiii@i", rt::Archivable::yes,
         TS_FIELDS(value_, min_, max_, width_, prec_, units_, converter_, hugeAllowed_),
         TS_FACTORY("internalUnits:unitsConverter:", internalUnitsUnitsConverterNew), TS_OP("number", number),
         TS_OP("number:", number), TS_OP("minNumber:", minNumber), TS_OP("maxNumber:", maxNumber),
         TS_OP("defaultWidth:", defaultWidth), TS_OP("defaultPrec:", defaultPrec), TS_OP("hugeAllowed:", hugeAllowed),
         TS_OP("internalUnits:unitsConverter:", internalUnitsUnitsConverter), TS_OP("internalUnits", internalUnits),
         TS_OP("unitsConverter", unitsConverter));

NumPC* NumPC::internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t units, rt::Object* converter) {
  auto* c = static_cast<NumPC*>((cls ? cls : staticClass())->create());
  c->units_ = units;
  c->converter_ = converter;
  return c;
}

NumPC* NumPC::internalUnitsUnitsConverter(int32_t units, rt::Object* converter) {
  units_ = units;
  converter_ = converter;
  return this;
}

rt::Object* NumPC::fileOutFor(rt::AsciiFiler* filer) {
  rt::Object* converter = converter_;
  converter_ = nullptr;
  rt::Object* answer = ParamCell::fileOutFor(filer);
  converter_ = converter;
  return answer;
}

const char* NumPC::checkArchived() {
  if (const char* why = ParamCell::checkArchived()) return why;
  return converter_ ? "a number cell carries a converter, which no file holds" : nullptr;
}

NumPC* NumPC::number(double v) {
  if (v != kNoValue && (v < min_ || v > max_)) return this;
  if (dataValid() && v == value_) return this;
  value_ = v;
  setValid(1);
  changed();
  return this;
}

NumPC* NumPC::minNumber(double v) {
  if (v != min_) {
    min_ = v;
    changed();
  }
  return this;
}
NumPC* NumPC::maxNumber(double v) {
  if (v != max_) {
    max_ = v;
    changed();
  }
  return this;
}
NumPC* NumPC::hugeAllowed(int32_t flag) {
  hugeAllowed_ = flag;
  return this;
}
NumPC* NumPC::defaultWidth(int32_t w) {
  width_ = w;
  return this;
}
NumPC* NumPC::defaultPrec(int32_t p) {
  prec_ = p;
  return this;
}

rt::CharString* NumPC::valueDescr() {
  if (!dataValid()) return nullptr;
  if (value_ == kNoValue) return rt::CharString::sprintf("?");
  return rt::CharString::sprintf("%.*f", prec_, value_);
}

// "?" and "UNKNOWN" stand for no value.
rt::CharString* NumPC::valueDescr(const char* text) {
  const char* t = text ? text : "";
  while (*t == ' ') ++t;
  if (!std::strcmp(t, "?") || !strncasecmp(t, "UNKNOWN", 7)) {
    if (!hugeAllowed_) return rt::CharString::sprintf(" A number is required. ");
    number(kNoValue);
    return nullptr;
  }
  char* end = nullptr;
  double v = std::strtod(t, &end);
  if (end == t || !std::isfinite(v)) return rt::CharString::sprintf(" Invalid number \"%s\". ", t);
  if (v < min_ || v > max_) return rt::CharString::sprintf(" Value out of range. ");
  number(v);
  return nullptr;
}

ParamCell* NumPC::copyContentsFrom(ParamCell* other) {
  if (other && other->is<NumPC>()) number(static_cast<NumPC*>(other)->value_);
  return this;
}
