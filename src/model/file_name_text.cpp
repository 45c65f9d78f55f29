/*
 * Cuts file names and relative paths out of paths that are either narrow or marked wide text, and
 * replaces characters in names. Answers live in static buffers, so each lasts until the next call
 * of the same function and threads must not share them.
 */
#include "model/file_name_text.h"

#include <cstring>
#include <string>

#include "core/fs/path_util.h"
#include "core/fs/volume_path.h"
#include "core/system/message_box.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"

namespace {

char16_t nameBuffer[kFileNameTextMax];  // narrow answers use its bytes
char relativeBuffer[kFileNameTextMax];

// A marked wide text, which need not be aligned for 16-bit units, as aligned units.
std::u16string wideCopy(const char* text) {
  std::u16string out;
  for (size_t i = 0;; ++i) {
    char16_t u;
    // Copied bytewise because reading a misaligned char16_t directly is undefined.
    std::memcpy(&u, text + 2 * i, sizeof u);
    if (!u) break;
    out += u;
  }
  return out;
}

}  // namespace

// Edits in place, keeping the length: with "ab" allowed and '_' as replacement, "a-b" becomes
// "a_b".
void replaceInvalidChars(char* text, const char* allowed, char replacement) {
  if (!text || !allowed) u_fatal_error_box("replaceInvalidChars: invalid parameter");
  for (char* p = text; *p; ++p)
    if (!std::strchr(allowed, *p)) *p = replacement;
}

const char* fileNameOfPath(const char* path) {
  nameBuffer[0] = 0;
  if (!path) return reinterpret_cast<const char*>(nameBuffer);
  if (u_text_is_wide(path)) {
    // The path may not be aligned for 16-bit units: copy it first.
    std::u16string copy = wideCopy(path);
    const char16_t* name = getbasenameW(copy.c_str(), nullptr);
    size_t n = 0;
    if (name)
      for (; name[n] && n + 1 < kFileNameTextMax; ++n) nameBuffer[n] = name[n];
    nameBuffer[n] = 0;
  } else {
    const char* name = getbasename(path, nullptr);
    auto* out = reinterpret_cast<char*>(nameBuffer);
    out[0] = '\0';
    if (name) {
      std::strncpy(out, name, kFileNameTextMax - 1);
      // strncpy writes no terminator when the name fills the space.
      out[kFileNameTextMax - 1] = '\0';
    }
  }
  return reinterpret_cast<const char*>(nameBuffer);
}

const char* relativePathOfFile(const char* path) {
  relativeBuffer[0] = '\0';
  if (!path) return relativeBuffer;
  char narrow[kFileNameTextMax];
  if (u_text_is_wide(path)) {
    std::u16string copy = wideCopy(path);
    // The + 1 steps over the leading mark, which is no part of the path. A failed conversion
    // answers the empty text.
    int ok = u_wide_to_utf8(copy.c_str() + 1, narrow, sizeof narrow);
    if (!ok) return relativeBuffer;
  } else {
    std::strncpy(narrow, path, sizeof narrow - 1);
    narrow[sizeof narrow - 1] = '\0';
  }
  u_relative_path(narrow, relativeBuffer, sizeof relativeBuffer);
  return relativeBuffer;
}
