// An owned, nullable text field of an object (archive letter '*'). Copying copies the bytes, so a
// shallow copy of an object never shares its texts. The bytes may hold zeros; c_str() stops at the
// first one for C callers, size() counts them all. A wide text (a marked UTF-16 buffer, see
// core/text/wide_mark.h) assigned as a C text is taken whole up to its zero unit, and is always
// followed by a whole zero unit, so the buffer c_str() gives can be handed on as that text.
//
// Most texts of an application's cells (identifiers, labels, units) are short: up to kInline bytes
// live in the field itself instead of in a block of their own, so building an application's tens
// of thousands of cells does not make as many small allocations. The field holds no pointer to
// itself, so it may be moved byte by byte, as before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rt {

class Str {
 public:
  Str() = default;
  Str(const char* text) { assign(text); }
  Str(std::string_view text) { assign(text); }
  Str(const Str& other) { copyFrom(other); }
  Str(Str&& other) noexcept {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    std::memset(other.raw_, 0, sizeof other.raw_);
  }
  Str& operator=(const Str& other);
  Str& operator=(Str&& other) noexcept;
  ~Str() { clear(); }

  bool isNull() const { return !inlined() && !heapData(); }
  // Null when no text is held.
  const char* c_str() const { return inlined() ? raw_ : heapData(); }
  // The text, or "" when null.
  const char* text() const {
    const char* p = c_str();
    return p ? p : "";
  }
  size_t size() const { return inlined() ? static_cast<size_t>(raw_[kTag] - 1) : heapSize(); }
  std::string_view view() const { return {text(), size()}; }

  void assign(const char* text);  // null clears
  // A C text found in the given bytes (a text from outside: a file's line, a user's entry): taken
  // as assign(const char*) takes it, but never read past the bytes.
  void assignCText(std::string_view buffer);
  void assign(std::string_view text);
  void append(std::string_view text);
  void clear();
  // Writable access to the bytes (size() of them, then a zero); null when no text is held.
  char* data() { return inlined() ? raw_ : heapData(); }

 private:
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the heap size's top byte is the tag");
  // The last byte is the tag: 0 for a text on the heap (the first word its address, null for no
  // text; the second its size, below 2^56), else the inline size plus one.
  static constexpr size_t kTag = 15;
  static constexpr size_t kInline = kTag - 1;  // and a zero after them

  bool inlined() const { return raw_[kTag] != 0; }
  char* heapData() const {
    char* p;
    std::memcpy(&p, raw_, sizeof p);
    return p;
  }
  size_t heapSize() const {
    uint64_t n;
    std::memcpy(&n, raw_ + 8, sizeof n);
    return static_cast<size_t>(n);
  }
  void setHeap(char* p, size_t n) {
    const uint64_t size = n;
    std::memcpy(raw_, &p, sizeof p);
    std::memcpy(raw_ + 8, &size, sizeof size);
  }
  // Holds n bytes (n <= kInline) copied from a buffer that is not the field's own.
  // A wide text needs a whole zero unit after it, two zero bytes or, when its bytes are odd in
  // number, three; the inline form has one zero before its tag.
  static bool fitsInline(const char* p, size_t n) {
    return n + 2 <= kInline || (n <= kInline && !is_wide(p));
  }
  static bool is_wide(const char* p);  // of at least two bytes
  void setInline(const char* p, size_t n) {
    std::memset(raw_, 0, sizeof raw_);
    if (n) std::memcpy(raw_, p, n);
    raw_[kTag] = static_cast<char>(n + 1);
  }
  void copyFrom(const Str& other);

  alignas(8) char raw_[16] = {};
};

}  // namespace rt
