#include "runtime/str.h"

#include <cstdlib>
#include <new>

#include "core/text/wide_mark.h"

namespace rt {

namespace {
// Three zero bytes end every held text, so a wide one ends with a whole zero unit even when its
// bytes are odd in number, and measuring it again never reads past the block.
constexpr size_t kEnd = 3;
char* dup_bytes(const char* p, size_t n) {
  auto* d = static_cast<char*>(std::malloc(n + kEnd));
  if (!d) throw std::bad_alloc();
  if (n) std::memcpy(d, p, n);
  std::memset(d + n, 0, kEnd);
  return d;
}
}  // namespace

bool Str::is_wide(const char* p) { return u_text_is_wide(p); }

Str& Str::operator=(const Str& other) {
  if (this != &other) {
    clear();
    copyFrom(other);
  }
  return *this;
}

Str& Str::operator=(Str&& other) noexcept {
  if (this != &other) {
    clear();
    std::memcpy(raw_, other.raw_, sizeof raw_);
    std::memset(other.raw_, 0, sizeof other.raw_);
  }
  return *this;
}

void Str::copyFrom(const Str& other) {
  if (other.inlined())
    std::memcpy(raw_, other.raw_, sizeof raw_);
  else if (const char* p = other.heapData())
    setHeap(dup_bytes(p, other.heapSize()), other.heapSize());
}

void Str::assign(const char* text) {
  if (!text) {
    clear();
    return;
  }
  assign(std::string_view(text, u_text_bytes(text)));
}

void Str::assignCText(std::string_view buffer) {
  assign(std::string_view(buffer.data(), u_text_bytes_within(buffer.data(), buffer.size())));
}

// The text may be a part of this one: it is copied before the old bytes go.
void Str::assign(std::string_view text) {
  const size_t n = text.size();
  if (fitsInline(text.data(), n)) {
    char copy[kInline + 1];
    if (n) std::memcpy(copy, text.data(), n);
    clear();
    setInline(copy, n);
    return;
  }
  char* d = dup_bytes(text.data(), n);
  clear();
  setHeap(d, n);
}

void Str::append(std::string_view text) {
  const size_t old = size();
  const size_t n = old + text.size();
  char both[kInline + 1];
  if (n <= kInline) {
    if (old) std::memcpy(both, c_str(), old);
    if (!text.empty()) std::memcpy(both + old, text.data(), text.size());
  }
  if (n <= kInline && fitsInline(both, n)) {
    clear();
    setInline(both, n);
    return;
  }
  if (inlined() || isNull()) {
    // Both parts are copied out before the field is overwritten: the text may lie inside it.
    auto* d = static_cast<char*>(std::malloc(n + kEnd));
    if (!d) throw std::bad_alloc();
    if (old) std::memcpy(d, c_str(), old);
    if (!text.empty()) std::memcpy(d + old, text.data(), text.size());
    std::memset(d + n, 0, kEnd);
    setHeap(d, n);
    return;
  }
  char* data = heapData();
  if (text.data() >= data && text.data() < data + old + 1) {
    Str copy(text);  // appending a part of itself: the buffer may move
    append(copy.view());
    return;
  }
  auto* d = static_cast<char*>(std::realloc(data, n + kEnd));
  if (!d) throw std::bad_alloc();
  if (!text.empty()) std::memcpy(d + old, text.data(), text.size());
  std::memset(d + n, 0, kEnd);
  setHeap(d, n);
}

void Str::clear() {
  if (!inlined())
    if (char* p = heapData()) std::free(p);
  std::memset(raw_, 0, sizeof raw_);
}

}  // namespace rt
