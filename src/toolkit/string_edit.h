// The one-line text editor of edit boxes: a text of limited length, optionally shown as
// asterisks. Only what the input boxes use is here yet.
#pragma once
#include <cstdint>
#include <string>

#include "model/runtime/object.h"

class StringEdit : public rt::Object {
  TS_OBJECT(StringEdit)
 public:
  StringEdit() = default;
  // Class "maxValueSize:": a new editor for texts of at most that many characters.
  static StringEdit* maxValueSize(int32_t size);
  StringEdit* setPasswordMode(int32_t on);
  int32_t passwordMode() const { return password_; }
  int32_t maxSize() const { return maxSize_; }
  const char* str() const { return text_.c_str(); }
  // Replaces the text, cut to the maximum length.
  StringEdit* str(const char* text);
  // What the editor shows: the text, or one asterisk per character in password mode.
  std::string shownText() const;

 protected:
  int32_t maxSize_ = 0;
  int32_t password_ = 0;
  std::string text_;
};
