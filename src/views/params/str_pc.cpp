/*
 * Holds one text with a capacity limit, and the text that revert goes back to. New values, whether
 * typed, copied or reverted, go through string, which refuses what is too long and reports only
 * real changes. Its null answer is the refusal that stringOrMessage and copyContentsFrom test for.
 */
#include "views/params/str_pc.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/text/wide_mark.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(StrPC, ParamCell, TS_PARAMCELL_DESC "**ii", rt::Archivable::yes, TS_FIELDS(text_, revertText_, maxLen_, width_),
         TS_FACTORY("new:", newCapacity), TS_OP("string:", string), TS_OP("string", string),
         TS_OP("maxLen:", maxLen), TS_OP("maxLen", maxLen), TS_OP("defaultWidth:", defaultWidth),
         TS_OP("defaultWidth", defaultWidth), TS_OP("configClass", configClass));

StrPC* StrPC::newCapacity(const rt::Class* cls, int32_t capacity) {
  auto* c = static_cast<StrPC*>((cls ? cls : staticClass())->create());
  // A negative capacity becomes 0, which leaves room for the empty text only.
  if (c) c->maxLen_ = capacity > 0 ? capacity : 0;
  return c;
}

namespace {
// The whole text, wide or narrow.
std::string_view whole(const char* text) { return {text, u_text_bytes(text)}; }
}  // namespace

StrPC* StrPC::string(const char* text) {
  if (!text) return this;
  if (u_text_length(text) > size_t(maxLen_)) return nullptr;
  // The comparison counts only for a valid cell, so setting even the empty text makes a new cell
  // valid.
  if (dataValid() && whole(text) == text_.view()) return this;
  if (!dataValid()) revertText_.assign(text);
  text_.assign(text);
  setValid(1);
  changed();
  return this;
}

rt::CharString* StrPC::stringOrMessage(const char* text) {
  return string(text) ? nullptr : rt::CharString::sprintf("%s", kTooLong);
}

StrPC* StrPC::maxLen(int32_t n) {
  maxLen_ = n > 0 ? n : 0;
  // A wide text keeps its mark before the characters it keeps.
  const size_t kept = u_text_is_wide(text_.text()) ? 2 + 2 * size_t(maxLen_) : size_t(maxLen_);
  // With a capacity of 5, a narrow text keeps 5 bytes and a wide one 12: the two-byte mark and
  // five two-byte characters.
  if (text_.size() > kept) text_.assign(text_.view().substr(0, kept));
  return this;
}

StrPC* StrPC::defaultWidth(int32_t w) {
  width_ = w;
  return this;
}

const rt::Class* StrPC::configClass() { return rt::class_named("StrVwCfg"); }

rt::CharString* StrPC::valueDescr() {
  return dataValid() ? rt::CharString::sprintf("\"%s\"", text_.text()) : rt::CharString::sprintf("?");
}

rt::CharString* StrPC::valueDescr(const char* text) {
  const char* t = text ? text : "";
  while (*t == ' ') ++t;
  if (*t != '"' && *t != '\'') return rt::CharString::sprintf(" Expected quoted text value. ");
  // The text ends at the next quote of the kind that opened it, so double quotes may enclose an
  // apostrophe; there is no escape for the opening kind.
  const char* close = std::strchr(t + 1, *t);
  if (!close) return rt::CharString::sprintf(" Syntax error. ");
  for (const char* after = close + 1; *after; ++after)
    if (*after != ' ') return rt::CharString::sprintf(" Syntax error. ");
  return stringOrMessage(std::string(t + 1, close).c_str());
}

ParamCell* StrPC::revert() {
  // string refuses a revert text longer than a capacity lowered since, and the current text then
  // stays.
  if (dataValid() && !dataInvalidWhenFiledIn()) string(revertText_.text());
  return this;
}

ParamCell* StrPC::copyContentsFrom(ParamCell* other) {
  if (!other || !other->is<StrPC>() || !other->dataValid()) return this;
  const char* value = static_cast<StrPC*>(other)->string();
  // A text too long for this cell leaves both texts as they were, while one equal to the current
  // text still becomes the revert text.
  if (string(value)) revertText_.assign(value);
  return this;
}

rt::Object* StrPC::fileOutFor(rt::AsciiFiler* filer) {
  if (dataValid()) revertText_.assign(text_.text());
  return ParamCell::fileOutFor(filer);
}
