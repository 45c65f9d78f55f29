/*
 * Holds an edit box's text within a length limit and masks it only for display, so the stored text
 * stays the real one.
 */
#include "toolkit/string_edit.h"

#include "model/runtime/class_def.h"

TS_CLASS(StringEdit, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("maxValueSize:", maxValueSize),
         TS_OP("setPasswordMode:", setPasswordMode), TS_OP("str", str), TS_OP("str:", str));

StringEdit* StringEdit::maxValueSize(int32_t size) {
  auto* e = rt::make<StringEdit>();
  // A negative size becomes 0, since str casts the limit to size_t, where -1 would be huge.
  e->maxSize_ = size > 0 ? size : 0;
  return e;
}

StringEdit* StringEdit::setPasswordMode(int32_t on) {
  password_ = on ? 1 : 0;
  return this;
}

StringEdit* StringEdit::str(const char* text) {
  text_ = text ? text : "";
  if (text_.size() > static_cast<size_t>(maxSize_)) text_.resize(maxSize_);
  return this;
}

std::string StringEdit::shownText() const { return password_ ? std::string(text_.size(), '*') : text_; }
