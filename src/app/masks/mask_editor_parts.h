// Private to the mask editor's files: the text answers its commands give, and the file type of
// its masks files.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/char_string.h"

namespace mask_editor_parts {

inline rt::Object* message(const char* text) { return rt::CharString::str(rt::CharString::staticClass(), text); }

inline const char* textOf(rt::Object* o) {
  return o && o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : nullptr;
}

inline std::string fileNamePart(const char* path) {
  const std::string p = path ? path : "";
  const size_t at = p.find_last_of("/\\");
  return at == std::string::npos ? p : p.substr(at + 1);
}

constexpr int32_t kMasksFileType = 3;

}  // namespace mask_editor_parts
