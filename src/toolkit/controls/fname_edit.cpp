/*
 * Narrows a text field by an edit type that is consulted at each step: isValidCharAt judges one
 * character by its position, isValidSTR judges a whole entry, and assignSTR adapts text set from
 * code. In pattern mode the last two also refresh matchPattern_, which isMatch reads. The type has
 * to be set before the text, because editType neither converts nor keeps text that is already
 * there.
 */
#include "toolkit/controls/fname_edit.h"

#include <cstring>
#include <string>

#include "core/text/string_util.h"
#include "runtime/class_def.h"

TS_CLASS(FNameEdit, StringEdit, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("new", create), TS_FACTORY("maxValueSize:", createMaxValueSize),
         TS_FACTORY("str:maxValueSize:", strMaxValueSize), TS_OP("editType:", editType), TS_OP("editType", editType),
         TS_OP("allBlanksAllowed", allBlanksAllowed), TS_OP("allBlanksAllowed:", allBlanksAllowed),
         TS_OP("client:", client), TS_OP("isMatch:", isMatch));

namespace {

#define TS_ALNUM "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
const char kNameFirst[] = TS_ALNUM;
const char kNameLater[] = TS_ALNUM "!#%+-_.";
// Paths: '/' is this system's separator; '\' and ':' still come from older files and typists.
const char kPathChars[] = TS_ALNUM "!#%+-:_.\\@/ ";
const char kPatternChars[] = TS_ALNUM "!#%+-_.?*";
const char kAtFirst[] = TS_ALNUM "@";
const char kAtLater[] = TS_ALNUM "!#%+-_.@";
#undef TS_ALNUM

void to_slashes(std::string& s) {
  for (char& c : s)
    if (c == '\\') c = '/';
}

}  // namespace

FNameEdit* FNameEdit::initialize() {
  StringEdit::initialize();
  editType_ = kAnyText;
  matchPattern_[0] = 0;
  allBlanksAllowed_ = 0;
  return this;
}

FNameEdit* FNameEdit::editType(int32_t type) {
  editType_ = int8_t(type);
  return this;
}

FNameEdit* FNameEdit::allBlanksAllowed(int32_t on) {
  allBlanksAllowed_ = on;
  return this;
}

FNameEdit* FNameEdit::client(rt::Object* o) {
  client_ = o;
  return this;
}

void FNameEdit::keepPattern(const char* text) {
  // strncpy adds no terminator when the text fills all 127 bytes, so the last byte is set by hand
  // before strtrim reads the buffer. Longer patterns are cut first and trimmed afterwards.
  std::strncpy(matchPattern_, text ? text : "", kPatternSize - 1);
  matchPattern_[kPatternSize - 1] = 0;
  strtrim(matchPattern_);
}

StringLayer* FNameEdit::assignSTR(const char* text) {
  std::string t = text ? text : "";
  if (editType_ == kPath) to_slashes(t);
  StringEdit::assignSTR(t.c_str());
  if (editType_ == kPattern) keepPattern(t.c_str());
  return this;
}

int FNameEdit::isValidCharAt(int32_t c, int32_t position) {
  const char one[2] = {char(c), 0};
  const char* set = nullptr;
  switch (editType_) {
    case kAnyText:
      return 1;
    case kPlainName:
      set = position == 0 ? kNameFirst : kNameLater;
      break;
    case kPath:
      set = kPathChars;
      break;
    case kPattern:
      set = kPatternChars;
      break;
    case kAtName:
      set = position == 0 ? kAtFirst : kAtLater;
      break;
    default:
      error("unknown editType = %d", int(editType_));
      return 0;
  }
  // A zero would make an empty string with no character to look up, so it is refused first. In
  // kPlainName, for example, '.' is refused at position 0 but accepted at position 3.
  return c != 0 && strallof(one, set, nullptr) ? 1 : 0;
}

int FNameEdit::isValidSTR(const char* text) {
  clearError();
  if (!text) text = "";
  // A blank pattern passes whatever allBlanksAllowed_ says; keepPattern then stores it trimmed.
  if (strisblank(text) && editType_ != kPattern && !allBlanksAllowed_) {
    errorMsgSTR(" All blanks not allowed. ");
    return 0;
  }
  switch (editType_) {
    case kAnyText:
    case kPlainName:
    case kAtName:
      return 1;
    case kPath: {
      // Blanks inside a path are part of it; only those around it are dropped, in place, so the
      // field accepts the trimmed path. A '\' becomes '/'.
      char* buffer = const_cast<char*>(text);
      // Only the field's own edit buffer may be written through the const_cast. Text from another
      // caller could be a literal, so it is accepted without being changed.
      if (buffer == editBuffer()) {
        strtrim(buffer);
        for (char* p = buffer; *p; ++p)
          if (*p == '\\') *p = '/';
      }
      return 1;
    }
    case kPattern:
      keepPattern(text);
      return 1;
    default:
      return 0;
  }
}

int FNameEdit::isMatch(const char* name) {
  if (editType_ != kPattern) {
    error("not a regular expression editor");
    return 0;
  }
  return strwildmatch(matchPattern_, name ? name : "", true) ? 1 : 0;
}
