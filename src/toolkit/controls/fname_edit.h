// The text field for file names, directory paths and file-name patterns. An edit type narrows
// what can be typed (a plain name, a path, a pattern, a name that may hold @, or anything); an
// empty entry is refused unless allowed; in pattern mode the accepted pattern is kept so that
// names can be matched against it with '*' and '?', letters compared without regard to case.
// Paths use '/', keep blanks inside them, and read a '\' of older files as '/'.
#pragma once
#include "toolkit/controls/string_edit.h"

class FNameEdit : public StringEdit {
  TS_OBJECT(FNameEdit)
 public:
  enum : int32_t { kAnyText = -1, kPlainName = 0, kPath = 1, kPattern = 2, kAtName = 3 };
  static constexpr int kPatternSize = 128;

  FNameEdit() = default;
  static FNameEdit* create(const rt::Class* cls) {
    return static_cast<FNameEdit*>(StringEdit::create(cls ? cls : staticClass()));
  }
  static FNameEdit* createMaxValueSize(const rt::Class* cls, int32_t n) {
    return static_cast<FNameEdit*>(StringEdit::createMaxValueSize(cls ? cls : staticClass(), n));
  }
  static FNameEdit* strMaxValueSize(const rt::Class* cls, const char* text, int32_t n) {
    return static_cast<FNameEdit*>(StringEdit::strMaxValueSize(cls ? cls : staticClass(), text, n));
  }

  FNameEdit* initialize() override;
  int32_t editType() const { return editType_; }
  FNameEdit* editType(int32_t type);
  int32_t allBlanksAllowed() const { return allBlanksAllowed_; }
  FNameEdit* allBlanksAllowed(int32_t on);
  FNameEdit* client(rt::Object* o);
  rt::Object* client() const { return client_; }
  const char* matchPattern() const { return matchPattern_; }

  StringLayer* assignSTR(const char* text) override;
  int isValidCharAt(int32_t character, int32_t position) override;
  int isValidSTR(const char* text) override;
  int isMatch(const char* name);

 private:
  void keepPattern(const char* text);

  rt::Object* client_ = nullptr;
  int8_t editType_ = kAnyText;
  char matchPattern_[kPatternSize] = {};
  int32_t allBlanksAllowed_ = 0;
};
