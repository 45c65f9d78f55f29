/*
 * Implements the text object and registers its by-name operations. The bytes sit in text_ and
 * size_ mirrors their number: each method that replaces or extends the text sets size_ again,
 * while charAtPut overwrites one byte in place and leaves the count alone. The factories str and
 * sprintf create an instance and fill it through assignSTR.
 */
#include "runtime/char_string.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/wide_mark.h"
#include "runtime/class_def.h"

namespace rt {

namespace {
// The caller's text goes in as the argument of "%s", never as the format, so a percent sign in it
// is copied literally.
CharString* sprintf_op(const char* fmt) { return CharString::sprintf("%s", fmt ? fmt : ""); }
}  // namespace

TS_CLASS(CharString, Object, "#SSI*", Archivable::yes, TS_FIELDS(size_, text_),
         TS_FACTORY("str:", str), ::rt::class_op<"sprintf:", &sprintf_op>(), TS_OP("str", str),
         TS_OP("assignSTR:", assignSTR), TS_OP("concatSTR:", concatSTR), TS_OP("compareSTR:", compareSTR),
         TS_OP("length", length), TS_OP("size", length), TS_OP("charAt:", charAt), TS_OP("charAt:put:", charAtPut));

CharString* CharString::str(const Class* cls, const char* text) {
  auto* s = static_cast<CharString*>(cls->create());
  if (s) s->assignSTR(text);
  return s;
}

CharString* CharString::sprintf(const char* fmt, ...) {
  va_list ap, again;
  va_start(ap, fmt);
  // The measuring pass consumes ap, so the writing pass needs its own copy of the arguments.
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  auto* s = make<CharString>();
  s->assignSTR(text.c_str());
  return s;
}

CharString* CharString::assignSTR(const char* text) {
  text_.assign(text ? text : "");
  size_ = static_cast<uint32_t>(text_.size());
  return this;
}

CharString* CharString::assignText(const std::string& text) {
  text_.assignCText(text);
  size_ = static_cast<uint32_t>(text_.size());
  return this;
}

CharString* CharString::concatSTR(const char* text) {
  if (text) text_.append(text);
  size_ = static_cast<uint32_t>(text_.size());
  return this;
}

// A wide text's size_ includes the two-byte mark: 10 bytes give (10 - 2) / 2 = 4 units.
uint32_t CharString::length() const { return u_text_is_wide(str()) ? (size_ - 2) / 2 : size_; }

int CharString::compareSTR(const char* text) const {
  int c = std::strcmp(str(), text ? text : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CharString::charAt(uint32_t index) const {
  if (index >= size_) {
    const_cast<CharString*>(this)->error(sel<"charAt:">, "index %u out of range (length %u)", index, size_);
    return 0;
  }
  // Going through unsigned char keeps bytes above 127 positive: 0xE9 answers 233 on every
  // platform.
  return static_cast<unsigned char>(text_.text()[index]);
}

int CharString::charAtPut(uint32_t index, int c) {
  if (index >= size_) {
    error(sel<"charAt:put:">, "index %u out of range (length %u)", index, size_);
    return 0;
  }
  char* d = text_.data();
  int old = static_cast<unsigned char>(d[index]);
  d[index] = static_cast<char>(c);
  return old;
}

bool CharString::isEqual(Object* other) {
  if (other == this) return true;
  auto* s = other && other->is<CharString>() ? static_cast<CharString*>(other) : nullptr;
  return s && text_.view() == s->text_.view();
}

const char* CharString::checkArchived() {
  // The count field is the length of the text; a text read with bytes after a zero ends there.
  if (!text_.isNull() && std::strlen(text_.c_str()) != text_.size()) text_.assign(text_.c_str());
  size_ = static_cast<uint32_t>(text_.size());
  return nullptr;
}

}  // namespace rt

namespace rt::detail {

// Null for nil or another class makes from_value refuse the argument, so the by-name call ends in
// bad_argument or bad_class_argument.
const char* string_object_text(Object* o) {
  return o && class_is_kind_of(o, CharString::staticClass()) ? static_cast<CharString*>(o)->str() : nullptr;
}

}  // namespace rt::detail
