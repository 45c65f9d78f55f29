// An owned, nullable text field of an object (archive letter '*'). Copying copies the bytes, so a
// shallow copy of an object never shares its texts. The bytes may hold zeros; c_str() stops at the
// first one for C callers, size() counts them all.
#pragma once
#include <cstddef>
#include <string_view>

namespace rt {

class Str {
 public:
  Str() = default;
  Str(const char* text) { assign(text); }
  Str(std::string_view text) { assign(text); }
  Str(const Str& other) { copyFrom(other); }
  Str(Str&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  Str& operator=(const Str& other);
  Str& operator=(Str&& other) noexcept;
  ~Str() { clear(); }

  bool isNull() const { return data_ == nullptr; }
  // Null when no text is held.
  const char* c_str() const { return data_; }
  // The text, or "" when null.
  const char* text() const { return data_ ? data_ : ""; }
  size_t size() const { return size_; }
  std::string_view view() const { return {text(), size_}; }

  void assign(const char* text);  // null clears
  void assign(std::string_view text);
  void append(std::string_view text);
  void clear();
  // Writable access to the bytes (size() of them, then a zero); null when no text is held.
  char* data() { return data_; }

 private:
  void copyFrom(const Str& other);
  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace rt
