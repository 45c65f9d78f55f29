/*
 * Replaces a first occurrence in a text and finds or counts tokens without altering the text. Both
 * token functions share one walker and differ in when their callback stops it.
 */
#include "core/text/string_token.h"

#include <cstring>

#include "core/hooks.h"

namespace {

// Calls visit(offset) for each token in order until it answers true; answers whether it did.
template <typename Visit>
bool for_each_token(const char* text, const char* delimiters, Visit visit) {
  const char* p = text;
  for (;;) {
    // Skips a whole run of delimiters, so neighbouring ones produce no empty token.
    p += std::strspn(p, delimiters);
    if (*p == 0) return false;
    if (visit(int32_t(p - text))) return true;
    p += std::strcspn(p, delimiters);
  }
}

// With delimiters ", " the text "a, b" passes and "a,b" does not.
bool splittable(const char* text, const char* delimiters) {
  return text && delimiters && std::strstr(text, delimiters) != nullptr;
}

}  // namespace

char* strreplace1(const char* text, const char* pattern, const char* replacement) {
  if (!text || !pattern || !replacement) return nullptr;
  const char* at = std::strstr(text, pattern);
  if (!at) return nullptr;
  size_t head = size_t(at - text), plen = std::strlen(pattern), rlen = std::strlen(replacement);
  size_t tail = std::strlen(at + plen);
  // The extra zeroed byte is the terminator, which the copies below do not write.
  char* out = static_cast<char*>(dm_calloc(head + rlen + tail + 1, 1));
  if (!out) return nullptr;
  std::memcpy(out, text, head);
  std::memcpy(out + head, replacement, rlen);
  std::memcpy(out + head + rlen, at + plen, tail);
  return out;
}

int strtok_offset(const char* text, const char* delimiters, int32_t* n) {
  // The wanted number must be read before *n is cleared, as both share the variable.
  int32_t wanted = *n, index = 0, offset = 0;
  *n = 0;
  if (!splittable(text, delimiters)) return 1;
  bool found = for_each_token(text, delimiters, [&](int32_t at) {
    offset = at;
    // For "a b  c" split at blanks, token 2 stops the walk at offset 5.
    return index++ == wanted;
  });
  if (!found) return 1;
  *n = offset;
  return 0;
}

int strtok_count(const char* text, const char* delimiters, int32_t* count) {
  if (!splittable(text, delimiters)) return 1;
  int32_t tokens = 0;
  for_each_token(text, delimiters, [&](int32_t) {
    ++tokens;
    // Answering false keeps the walk going to the end of the text; a text of delimiters alone
    // counts 0 tokens.
    return false;
  });
  *count = tokens;
  return 0;
}
