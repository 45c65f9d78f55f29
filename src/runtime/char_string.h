// A text object (description "#SSI*": the length in bytes, the bytes). Texts are sharable. A
// wide text (core/text/wide_mark.h) is held whole, mark and units.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/object.h"
#include "runtime/str.h"

namespace rt {

class CharString : public Object {
  TS_OBJECT(CharString)
 public:
  CharString() = default;
  explicit CharString(const char* text) { assignSTR(text); }
  explicit CharString(const std::string& text) { assignText(text); }

  // "str:": a new text holding a copy of text.
  static CharString* str(const Class* cls, const char* text);
  // A new text from a printf-style format.
  static CharString* sprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

  // The characters; "" for an empty text, never null.
  const char* str() const { return text_.text(); }
  CharString* assignSTR(const char* text);
  // A text built or read by the program (a file's line, a formatted value): measured as a C text,
  // but never past the string's own bytes.
  CharString* assignText(const std::string& text);
  CharString* concatSTR(const char* text);
  // 0 when equal (byte for byte), else the sign of the first difference.
  int compareSTR(const char* text) const;
  // In characters: the 16-bit units after the mark of a wide text, else bytes.
  uint32_t length() const;
  int charAt(uint32_t index) const;
  // Replaces one character and answers the one that was there.
  int charAtPut(uint32_t index, int c);

  bool sharable() const override { return true; }
  bool isEqual(Object* other) override;
  const char* checkArchived() override;

 private:
  uint32_t size_ = 0;
  Str text_;
};

}  // namespace rt
