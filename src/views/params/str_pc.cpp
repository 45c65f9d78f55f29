#include "views/params/str_pc.h"

#include <cstring>
#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(StrPC, ParamCell, "#SS@@@@@iiic**ii", rt::Archivable::yes,
         TS_FIELDS(text_, revertText_, maxLen_, width_), TS_FACTORY("new:", newCapacity),
         TS_OP("string:", string), TS_OP("string", string), TS_OP("maxLen:", maxLen), TS_OP("maxLen", maxLen),
         TS_OP("defaultWidth:", defaultWidth), TS_OP("defaultWidth", defaultWidth));

StrPC* StrPC::newCapacity(const rt::Class* cls, int32_t capacity) {
  auto* c = static_cast<StrPC*>((cls ? cls : staticClass())->create());
  if (c) c->maxLen_ = capacity > 0 ? capacity : 0;
  return c;
}

StrPC* StrPC::string(const char* text) {
  const char* t = text ? text : "";
  if (std::strlen(t) > size_t(maxLen_)) return nullptr;
  if (dataValid() && std::strcmp(t, text_.text()) == 0) return this;
  if (revertText_.isNull()) revertText_.assign(t);
  text_.assign(t);
  setValid(1);
  changed();
  return this;
}

StrPC* StrPC::maxLen(int32_t n) {
  maxLen_ = n > 0 ? n : 0;
  return this;
}

StrPC* StrPC::defaultWidth(int32_t w) {
  width_ = w;
  return this;
}

rt::CharString* StrPC::valueDescr() {
  return dataValid() ? rt::CharString::sprintf("\"%s\"", text_.text()) : nullptr;
}

// The text between quotes, or the whole text.
rt::CharString* StrPC::valueDescr(const char* text) {
  const char* t = text ? text : "";
  size_t n = std::strlen(t);
  if (n >= 2 && t[0] == '"' && t[n - 1] == '"') {
    ++t;
    n -= 2;
  }
  if (n > size_t(maxLen_)) return rt::CharString::sprintf(" Text too long. ");
  string(std::string(t, n).c_str());
  return nullptr;
}

ParamCell* StrPC::revert() {
  if (!revertText_.isNull()) string(revertText_.text());
  return this;
}

ParamCell* StrPC::copyContentsFrom(ParamCell* other) {
  if (other && other->is<StrPC>()) string(static_cast<StrPC*>(other)->string());
  return this;
}
